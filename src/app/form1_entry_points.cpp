// Entry points the keyboard commands already call. They are filled by the explorer and the
// viewers; until then the keys that reach them do nothing.
#include "app/form1.h"

void TForm1::PaintFiles() {}
void TForm1::OpenFromLink() {}
void TForm1::SearchFiles(const std::string&) {}
void TForm1::SelectEntry(int) {}
void TForm1::OpenEntry() {}
void TForm1::ReloadFolder() {}
void TForm1::ShowFileDetails() {}
void TForm1::MoveEntry() {}
void TForm1::PanelFilesUpMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}

void TForm1::NextImage() {}
void TForm1::PreviousImage() {}
void TForm1::RandomImage() {}
void TForm1::OpenViewer() {}
void TForm1::ExportPng() {}
void TForm1::PanelImgResizeMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
