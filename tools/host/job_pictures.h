// job_pictures.h — the pictures of a job: looked at before the job, then made ready card by
// card (read, decoded, placed on the page, scaled by nearest pixel when asked) on a thread
// of their own, at most a few cards ahead of the one the driver is sending, so that reading
// and decoding the next picture overlaps the driver's work on this one. A job of one small
// picture makes its card when it is asked for, on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fit.h"
#include "image.h"
#include "print_job.h"

// A picture of the job as the first look found it. A stream (standard input, a pipe) is
// read whole then and decoded from `held`, as it cannot be read a second time.
struct JobPicture {
    std::string path;
    ImageInfo info;
    bool isHeld = false;
    ByteBuffer held;
};

// Reads the picture's header (a stream's every byte); false with the reason.
bool LookAt(const std::string& path, JobPicture* picture, std::string* error);

// The page surface in pixels and the device's resolution, as the driver described them.
struct PageGeometry {
    long width = 0;
    long height = 0;
    long dpiX = 0;
    long dpiY = 0;
};

// One card's picture ready to be drawn, or why it could not be made.
struct CardPicture {
    std::string name;        // the file, and the page of a PDF, as messages name it
    bool ok = false;
    bool unread = false;     // a PDF's file could not be read (before its first page's turn)
    bool badPicture = false; // the picture (or PDF page) could not be decoded
    std::string error;
    Placement placement{};
    const Picture* drawn = nullptr;  // `picture`, or `scaled` after nearest-pixel scaling
    Picture picture;
    Picture scaled;
};

class CardPictures {
public:
    // Starts making the cards of the pictures (one per picture, one per page of a PDF) with
    // the request's fit, resampling, dots and autorotation. Pictures are only read and
    // decoded until the page is known.
    CardPictures(std::vector<JobPicture> pictures, const PrintRequest& request);
    // Stops making cards and waits for the thread.
    ~CardPictures();
    CardPictures(const CardPictures&) = delete;
    CardPictures& operator=(const CardPictures&) = delete;

    // The page the pictures are placed on.
    void SetPage(const PageGeometry& page);
    // The next card in the job's order, once it is ready; null after the last card and after
    // a card that failed. The card stays the caller's until Done.
    CardPicture* Next();
    // Hands the card's memory back for a card further on.
    void Done(CardPicture* card);

private:
    // Cards made ahead of the one in use: one ready while the next is being made.
    static constexpr std::size_t kSlots = 2;

    enum class Outcome { Made, Failed, Stopped };

    void Run();
    Outcome Make(JobPicture& job, int page, CardPicture* card);
    CardPicture* FreeSlot();
    void Publish();
    bool WaitForPage();

    std::vector<JobPicture> pictures_;
    const Fit fit_;
    const Resample resample_;
    const bool dots_;
    const bool madeWhenAsked_;  // no thread: Next makes the one card
    DecodeOptions options_;
    ByteBuffer bytes_;  // the file being decoded; keeps its memory from card to card

    std::mutex lock_;
    std::condition_variable changed_;
    PageGeometry page_{};
    bool havePage_ = false;
    bool stopping_ = false;
    bool finished_ = false;    // no card is made after the last one published
    std::uint64_t made_ = 0;   // cards published
    std::uint64_t taken_ = 0;  // cards handed out by Next
    std::uint64_t freed_ = 0;  // cards handed back by Done
    CardPicture slots_[kSlots];
    std::thread thread_;
};
