// What the world hands the window: huge fields in links.txt and a huge clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/platform_qt.h"
#include "form_fixture.h"
#include "text/text.h"

namespace {

TEST_F(FormTest, HugeFieldsAreShownCutAndNeverSavedCut) {
    const std::string path = "https://long.example/" + std::string(100'000, 'p');
    const std::string tag = std::string(100'000, 't');
    const std::string line = path + "^" + tag + "^0^22.09.01 10:00:00^22.09.01 10:00:00";
    std::vector<std::string> lines = sampleLinks();
    lines.push_back(line);  // the newest, so it is the selected row
    writeLinks(lines);
    start();
    ASSERT_EQ(form->model.memoPath, path);
    for (Memo* box : {form->PanelInfo->MemoPath, form->PanelInfo->MemoTag}) {
        EXPECT_LE(box->text().size(), qsizetype(text::kShownBytes + 1))
            << box->objectName().toStdString();
        EXPECT_TRUE(box->text().endsWith(QChar(0x2026)));
        EXPECT_TRUE(box->isReadOnly());
    }
    // Enter in the boxes must not store the cut text over the whole one.
    form->ShowLinkEditor(10, form->PanelInfo->MemoPath);
    QTest::keyClick(form->PanelInfo->MemoPath, Qt::Key_Return);
    form->ShowLinkEditor(10, form->PanelInfo->MemoTag);
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Return);
    QFile f(QString::fromStdString(linkPath()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(QByteArray::fromStdString(line)));
    EXPECT_EQ(form->model.links.lastIndexOf(line) >= 0, true);

    // An ordinary row afterwards is editable again.
    form->model.selectRow(1);
    form->syncFromModel();
    EXPECT_FALSE(form->PanelInfo->MemoPath->isReadOnly());
    EXPECT_EQ(form->PanelInfo->MemoPath->text().toStdString(), form->model.memoPath);
}

// Counts how often the clipboard's content is fetched.
class CountingMimeData : public QMimeData {
public:
    mutable int fetches = 0;

protected:
    QVariant retrieveData(const QString& type, QMetaType t) const override {
        ++fetches;
        return QMimeData::retrieveData(type, t);
    }
};

TEST(QtPlatformClipboard, FetchedOnlyWhenItChanges) {
    QtPlatform platform;
    auto* data = new CountingMimeData;
    data->setText("https://one.example/");
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(platform.clipboardText(), "https://one.example/");
    EXPECT_FALSE(platform.clipboardSecret());
    const int fetched = data->fetches;
    EXPECT_GT(fetched, 0);
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_EQ(platform.clipboardText(), "https://one.example/");
        EXPECT_FALSE(platform.clipboardSecret());
    }
    EXPECT_EQ(data->fetches, fetched);

    QGuiApplication::clipboard()->setText("two");
    EXPECT_EQ(platform.clipboardText(), "two");
}

}  // namespace
