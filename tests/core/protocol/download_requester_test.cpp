/*
 * Checks DownloadRequester, which decides when a download request is sent again. poll(now,
 * headerSeen) returns Idle before start() and after the end, Send every kResendMs, and Wait in
 * between. It returns GaveUp once kGiveUpMs has passed since start(), and HeaderArrived when the
 * caller reports the header. start() counts as the first send. nextDue() gives the next send time,
 * or the give-up bound when that comes first, and nothing when idle.
 */
#include "core/protocol/download_requester.h"

#include "core/protocol/frame_receiver.h"
#include "core/protocol/meter_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace slm {
namespace {

using Step = DownloadRequester::Step;

TEST(DownloadRequester, ResendsOnAPeriodAndGivesUpAtTheBound)
{
    DownloadRequester req;
    EXPECT_EQ(req.poll(0, false), Step::Idle);
    req.start(1000);
    std::vector<SteadyMs> sendTimes{1000};
    Step last = Step::Wait;
    SteadyMs t = 1000;
    // Polls every 10 ms and stops at the first step that is neither Send nor Wait.
    for (; t <= 1000 + 10'000; t += 10) {
        last = req.poll(t, false);
        if (last == Step::Send)
            sendTimes.push_back(t);
        else if (last != Step::Wait)
            break;
    }
    EXPECT_EQ(last, Step::GaveUp);
    EXPECT_EQ(t, 1000 + DownloadRequester::kGiveUpMs);
    // The send at start plus one every kResendMs before the bound gives kGiveUpMs / kResendMs
    // sends; the poll at the bound gives up instead of sending.
    ASSERT_EQ(sendTimes.size(), static_cast<std::size_t>(DownloadRequester::kGiveUpMs / DownloadRequester::kResendMs));
    for (std::size_t i = 1; i < sendTimes.size(); ++i)
        EXPECT_EQ(sendTimes[i] - sendTimes[i - 1], DownloadRequester::kResendMs);
    EXPECT_EQ(req.sends(), static_cast<int>(sendTimes.size()));
    EXPECT_FALSE(req.active());
    EXPECT_EQ(req.poll(t + 10, false), Step::Idle);
}

TEST(DownloadRequester, NextDueIsTheNextSendOrTheBound)
{
    DownloadRequester req;
    EXPECT_EQ(req.nextDue(), std::nullopt);
    req.start(0);
    EXPECT_EQ(req.nextDue(), DownloadRequester::kResendMs);
    // One late poll reports a single Send for the missed resends, and the next send would fall
    // past the bound, so nextDue becomes the bound.
    EXPECT_EQ(req.poll(DownloadRequester::kGiveUpMs - 1, false), Step::Send);
    EXPECT_EQ(req.nextDue(), DownloadRequester::kGiveUpMs);
    // cancel() makes the requester idle at once, so even a poll at the bound reports Idle rather
    // than GaveUp.
    req.cancel();
    EXPECT_EQ(req.nextDue(), std::nullopt);
    EXPECT_EQ(req.poll(DownloadRequester::kGiveUpMs, false), Step::Idle);
}

// The meter answers the third request with an empty logger: the loop stops, and so does the
// download.
TEST(DownloadRequester, HeaderStopsTheLoop)
{
    test::useTimeZone("UTC0");
    FrameReceiver rx(0);
    DownloadRequester req;
    rx.startDownload();
    req.start(0);
    EXPECT_EQ(req.poll(250, rx.headerSeen()), Step::Send);
    EXPECT_EQ(req.poll(500, rx.headerSeen()), Step::Send);
    // A header announcing an empty logger ends download mode inside the receiver, and the next
    // poll sees headerSeen.
    rx.feed(test::Bytes{0xBB, 0x00, 0x64}, 1);
    EXPECT_EQ(req.poll(510, rx.headerSeen()), Step::HeaderArrived);
    // The start and the two polled sends make 3.
    EXPECT_EQ(req.sends(), 3);
    EXPECT_FALSE(req.active());
    EXPECT_FALSE(rx.downloadMode());
    EXPECT_EQ(req.poll(750, rx.headerSeen()), Step::Idle);
}

}  // namespace
}  // namespace slm
