// job_pictures.cpp — the job's pictures, made ready for their cards on a thread of their own.
#include "job_pictures.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "resample.h"

namespace {

constexpr double kPointsPerInch = 72.0;
// The largest picture of a one-card job that is made when it is asked for. Up to a card's
// size (982 x 560, in any format) the thread's start, its heap and its end cost more than
// decoding beside the drivers' set-up saves (about 0.3 ms a job here); a camera photo of
// 12 megapixels gains a little from the thread.
constexpr long kMadeWhenAskedPixels = 1024 * 1024;

// Whether the job's one card is made when it is asked for rather than on a thread of its
// own (see kMadeWhenAskedPixels).
bool MadeWhenAsked(const std::vector<JobPicture>& pictures) {
    if (pictures.size() != 1 || pictures.front().info.pages != 1) return false;
    const ImageInfo& info = pictures.front().info;
    return info.format != ImageFormat::Pdf && info.width > 0 && info.height > 0 &&
           info.width * info.height <= kMadeWhenAskedPixels;
}

// A PDF page rendered at the resolution that makes it the placement's size dot for dot,
// and the placement of the rendered pixels. False with the reason.
bool RenderPage(std::span<const std::uint8_t> bytes, int page, Fit fit, bool dots, const PageGeometry& geometry,
                Picture* picture, Placement* placement, std::string* error) {
    double width = 0;
    double height = 0;
    if (!PdfPageSize(bytes, page, &width, &height, error)) return false;
    // In points the page is as wide as it is in pixels at 72 dpi, so it is placed like a
    // picture of square pixels, and then rendered at the size it takes.
    DecodeOptions options;
    options.page = page;
    Placement inPoints{};
    if (dots) {
        options.dpiX = static_cast<double>(geometry.dpiX);
        options.dpiY = static_cast<double>(geometry.dpiY);
    } else {
        inPoints = PlacePicture(std::lround(width), std::lround(height), geometry.width, geometry.height, geometry.dpiX,
                                geometry.dpiY, fit);
        const RECTL& s = inPoints.source;
        const RECTL& d = inPoints.dest;
        options.dpiX = kPointsPerInch * (d.right - d.left) / (s.right - s.left);
        options.dpiY = kPointsPerInch * (d.bottom - d.top) / (s.bottom - s.top);
    }
    if (!DecodeImage(bytes, options, picture, error)) return false;
    if (dots) {
        *placement = PlaceDots(picture->width, picture->height, geometry.width, geometry.height);
        return true;
    }
    // The rendered pixels of the placed part of the page, one to one into the destination.
    const RECTL& d = inPoints.dest;
    const long shownWidth = std::min<long>(d.right - d.left, picture->width);
    const long shownHeight = std::min<long>(d.bottom - d.top, picture->height);
    const auto left = static_cast<LONG>(std::lround(inPoints.source.left * options.dpiX / kPointsPerInch));
    const auto top = static_cast<LONG>(std::lround(inPoints.source.top * options.dpiY / kPointsPerInch));
    const LONG fromLeft = std::min<LONG>(left, static_cast<LONG>(picture->width - shownWidth));
    const LONG fromTop = std::min<LONG>(top, static_cast<LONG>(picture->height - shownHeight));
    placement->source = RECTL{fromLeft, fromTop, static_cast<LONG>(fromLeft + shownWidth),
                              static_cast<LONG>(fromTop + shownHeight)};
    placement->dest = RECTL{d.left, d.top, static_cast<LONG>(d.left + shownWidth), static_cast<LONG>(d.top + shownHeight)};
    return true;
}

}  // namespace

bool LookAt(const std::string& path, JobPicture* picture, std::string* error) {
    picture->path = path;
    picture->isHeld = IsStreamPath(path);
    if (!picture->isHeld) return ProbeImageFile(path, &picture->info, error);
    return ReadImageFile(path, &picture->held, error) && ProbeImage(picture->held, &picture->info, error);
}

CardPictures::CardPictures(std::vector<JobPicture> pictures, const PrintRequest& request)
    : pictures_(std::move(pictures)), fit_(request.fit), resample_(request.resample), dots_(request.dots),
      madeWhenAsked_(MadeWhenAsked(pictures_)) {
    options_.autorotate = request.autorotate;
    if (!madeWhenAsked_) thread_ = std::thread([this] { Run(); });
}

CardPictures::~CardPictures() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CardPictures::SetPage(const PageGeometry& page) {
    {
        std::lock_guard guard(lock_);
        page_ = page;
        havePage_ = true;
    }
    changed_.notify_all();
}

CardPicture* CardPictures::Next() {
    // The one card is made here, the first time it is asked for.
    if (madeWhenAsked_ && !finished_) Run();
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return made_ > taken_ || finished_; });
    if (made_ == taken_) return nullptr;
    return &slots_[taken_++ % kSlots];
}

void CardPictures::Done(CardPicture* /*card*/) {
    {
        std::lock_guard guard(lock_);
        ++freed_;
    }
    changed_.notify_all();
}

// The slot of the next card once a card in use has been handed back; null when stopping.
CardPicture* CardPictures::FreeSlot() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return made_ - freed_ < kSlots || stopping_; });
    return stopping_ ? nullptr : &slots_[made_ % kSlots];
}

// Hands the card just made to Next.
void CardPictures::Publish() {
    {
        std::lock_guard guard(lock_);
        ++made_;
    }
    changed_.notify_all();
}

// Waits until the page is known; false when stopping first.
bool CardPictures::WaitForPage() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return havePage_ || stopping_; });
    return !stopping_;
}

// Makes one card, or says why it failed; Stopped when the job stops before it is made.
CardPictures::Outcome CardPictures::Make(JobPicture& job, int page, CardPicture* card) {
    const bool pdf = job.info.format == ImageFormat::Pdf;
    const std::string name = PictureName(job.path);
    card->name = pdf ? name + " page " + std::to_string(page + 1) : name;
    card->ok = false;
    card->unread = false;
    card->badPicture = false;
    card->error.clear();
    card->drawn = &card->picture;
    // A PDF's bytes are read once for all its pages.
    if (pdf && !job.isHeld) {
        if (!ReadImageFile(job.path, &job.held, &card->error)) {
            card->name = name;
            card->unread = true;
            return Outcome::Failed;
        }
        job.isHeld = true;
    }
    if (pdf) {
        if (!WaitForPage()) return Outcome::Stopped;
        if (!RenderPage(job.held, page, fit_, dots_, page_, &card->picture, &card->placement, &card->error)) {
            card->badPicture = true;
            return Outcome::Failed;
        }
    } else {
        const bool decoded = job.isHeld ? DecodeImage(job.held, options_, &card->picture, &card->error)
                                        : DecodeImageFile(job.path, options_, &bytes_, &card->picture, &card->error);
        if (!decoded) {
            card->badPicture = true;
            return Outcome::Failed;
        }
        if (!WaitForPage()) return Outcome::Stopped;
        card->placement = dots_ ? PlaceDots(card->picture.width, card->picture.height, page_.width, page_.height)
                                : PlacePicture(card->picture.width, card->picture.height, page_.width, page_.height,
                                               page_.dpiX, page_.dpiY, fit_);
        // Nearest-pixel scaling is done here, so that the engine draws one to one.
        if (resample_ == Resample::Nearest && !dots_) {
            if (!ResampleNearest(card->picture, &card->placement, &card->scaled, &card->error)) return Outcome::Failed;
            card->drawn = &card->scaled;
        }
    }
    card->ok = true;
    return Outcome::Made;
}

// Makes every card in order, each into a slot that is free, until the last one, a failure
// or the job's stop.
void CardPictures::Run() {
    Outcome outcome = Outcome::Made;
    for (JobPicture& job : pictures_) {
        for (int page = 0; outcome == Outcome::Made && page < job.info.pages; ++page) {
            CardPicture* card = FreeSlot();
            if (card == nullptr) {
                outcome = Outcome::Stopped;
                break;
            }
            try {
                outcome = Make(job, page, card);
            } catch (const std::bad_alloc&) {
                card->ok = false;
                card->error = "not enough memory for the picture";
                outcome = Outcome::Failed;
            }
            // A card cut short by the stop is not handed out.
            if (outcome != Outcome::Stopped) Publish();
        }
        if (outcome != Outcome::Made) break;
        job.held.clear();
        job.held.shrink_to_fit();
    }
    {
        std::lock_guard guard(lock_);
        finished_ = true;
    }
    changed_.notify_all();
}
