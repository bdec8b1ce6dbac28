// Entry points the keys and buttons already call. They are filled by the file operations;
// until then the keys and buttons that reach them do nothing.
#include "app/form1.h"

void TForm1::MoveEntry() {}
void TForm1::MemoRenameFileKeyDown(int, Qt::KeyboardModifiers) {}
void TForm1::PanelMDMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
void TForm1::PanelFilesToBookmarksMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
void TForm1::PanelFilesDelMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
void TForm1::PanelNewFolderMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
void TForm1::PanelNewFileMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
