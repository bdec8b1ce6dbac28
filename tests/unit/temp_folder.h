#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <string>

// A temporary folder that is removed byte for byte: QTemporaryDir decodes names on its way
// out and leaves behind every name that is not valid UTF-8.
class TempFolder {
public:
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    QTemporaryDir dir_;
    std::string path_ = dir_.path().toStdString();
};
