// links.txt written by another copy of the program or by hand while the window runs.
#include "form_fixture.h"

namespace {

const char* const kByHand = "https://by-hand.example^news^0^22.06.01 10:00:00^22.06.01 10:00:00";

TEST_F(FormTest, LinesWrittenByOthersAreTakenInWhenIdle) {
    writeLinks(sampleLinks());
    start();
    std::vector<std::string> lines = sampleLinks();
    lines.push_back(kByHand);
    writeLinks(lines);

    // The user is busy in the link editor: nothing moves under their hands.
    form->PanelInfo->show();
    form->linkFileWatch->check();
    EXPECT_EQ(form->model.links.size(), 11);
    EXPECT_TRUE(form->linkFileWatch->waiting());  // tried again later

    form->PanelInfo->hide();
    form->linkFileWatch->check();
    EXPECT_EQ(form->model.links.size(), 12);
    EXPECT_EQ(form->model.resultCount(), 12);
    EXPECT_GE(form->model.links.findByPath("https://by-hand.example"), 0);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FormTest, CaptureKeepsALineAddedByHand) {
    writeLinks(sampleLinks());
    start();
    std::vector<std::string> lines = sampleLinks();
    lines.push_back(kByHand);
    writeLinks(lines);
    platform.clipboard = "https://captured.example/";
    form->TimerClipTimer();
    QFile f(QString::fromStdString(linkPath()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray on = f.readAll();
    EXPECT_TRUE(on.contains(kByHand));
    EXPECT_TRUE(on.contains("https://captured.example/^tag1^0^"));
    EXPECT_EQ(form->model.links.size(), 13);
}

}  // namespace
