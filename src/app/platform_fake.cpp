/*
 * Holds the longer answers of the scripted desktop. A prompt here first records its arguments,
 * then runs whileDialogOpen, and only then takes its answer, so the hook can still queue the
 * answer that this same call returns.
 */
#include "app/platform_fake.h"

#include <QMimeData>
#include <memory>

void FakePlatform::dragOut(QWidget&, QMimeData* data) {
    // The interface hands data over, so it is freed on return; its formats are copied out first.
    const std::unique_ptr<QMimeData> owned(data);
    std::vector<std::pair<std::string, QByteArray>> formats;
    for (const QString& f : data->formats()) formats.emplace_back(f.toStdString(), data->data(f));
    drags.push_back(std::move(formats));
}

bool FakePlatform::openUrl(const std::string& text) {
    openedUrls.push_back(text);
    return openSucceeds;
}

bool FakePlatform::openDocument(const std::string& path) {
    openedDocuments.push_back(path);
    return openSucceeds;
}

std::optional<std::string> FakePlatform::inputText(const std::string& caption,
                                                   const std::string& prompt,
                                                   const std::string& prefill) {
    inputCaptions.emplace_back(caption, prompt);
    inputPrefills.push_back(prefill);
    dialogOpen();
    return take(inputAnswers);
}

std::optional<Rgb> FakePlatform::chooseColor(Rgb initial) {
    colorInitials.push_back(initial);
    dialogOpen();
    return take(colorAnswers);
}

std::optional<std::string> FakePlatform::chooseFont(const std::string& family) {
    fontInitials.push_back(family);
    dialogOpen();
    return take(fontAnswers);
}

uint64_t FakePlatform::random() {
    // Queued values come out in order, and once they run out the answer stays 0.
    if (randoms.empty()) return 0;
    const uint64_t v = randoms.front();
    randoms.pop_front();
    return v;
}
