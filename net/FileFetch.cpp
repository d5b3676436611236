#include "net/FileFetch.h"

#include "engine/FileUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> liveWorkers{0};

struct FileTransfer {
    FetchItem item;
    CURL* easy = nullptr;
    FILE* file = nullptr;
    FetchJob* job = nullptr;
    curl_off_t lastReceived = 0;
    int64_t written = 0;
    bool writeFailed = false;
};

size_t writeToFile(char* data, size_t size, size_t count, void* target)
{
    auto* transfer = static_cast<FileTransfer*>(target);
    const size_t bytes = size * count;
    if (std::fwrite(data, 1, bytes, transfer->file) != bytes) {
        transfer->writeFailed = true;
        return 0;
    }
    transfer->written += static_cast<int64_t>(bytes);
    return bytes;
}

int reportProgress(void* target, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<FileTransfer*>(target);
    transfer->job->bytesReceived.fetch_add(received - transfer->lastReceived, std::memory_order_relaxed);
    transfer->lastReceived = received;
    return transfer->job->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

bool open(FileTransfer& transfer, FetchJob& job)
{
    const auto parent = std::filesystem::path(transfer.item.part).parent_path().string();
    if (!parent.empty() && !engine::FileUtils::createDirectories(parent)) return false;
    transfer.file = std::fopen(transfer.item.part.c_str(), "wb");
    if (!transfer.file) return false;
    transfer.easy = makeEasyHandle(transfer.item.url, job.agent, job.settings);
    if (!transfer.easy) return false;
    transfer.job = &job;
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(transfer.easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(transfer.easy, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(transfer.easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(transfer.easy, CURLOPT_PRIVATE, &transfer);
    return true;
}

// Received files wait until their bytes are on disk; only then are they renamed over their
// targets. Batches are synced beside the transfers, from several threads at once, so the file
// system commits them together instead of one journal commit per file.
class PendingRenames {
public:
    static constexpr size_t kBatch = 32;
    static constexpr size_t kSyncThreads = 4;
    static constexpr size_t kBatchesInFlight = 4;

    explicit PendingRenames(std::shared_ptr<FetchJob> job) : job_(std::move(job)) {}
    ~PendingRenames() { wait(); }

    void add(FetchItem item)
    {
        batch_.push_back(std::move(item));
        if (batch_.size() >= kBatch) flush();
    }
    void flush()
    {
        if (batch_.empty()) return;
        if (inFlight_.size() >= kBatchesInFlight) {
            inFlight_.front().get();
            inFlight_.erase(inFlight_.begin());
        }
        inFlight_.push_back(std::async(std::launch::async, commit, job_, std::move(batch_)));
        batch_.clear();
    }
    void wait()
    {
        flush();
        for (auto& batch : inFlight_) batch.get();
        inFlight_.clear();
    }

private:
    static void commit(std::shared_ptr<FetchJob> job, std::vector<FetchItem> items)
    {
        std::vector<char> synced(items.size(), 0);
        auto syncFrom = [&](size_t first) {
            for (size_t i = first; i < items.size(); i += kSyncThreads) {
                const int fd = ::open(items[i].part.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) continue;
                synced[i] = ::fsync(fd) == 0;
                ::close(fd);
            }
        };
        std::vector<std::thread> threads;
        for (size_t t = 1; t < std::min(kSyncThreads, items.size()); ++t) threads.emplace_back(syncFrom, t);
        syncFrom(0);
        for (auto& thread : threads) thread.join();
        // A cancelled job keeps nothing new: its node no longer waits for these files.
        const bool keep = !job->cancelled.load();
        for (size_t i = 0; i < items.size(); ++i) {
            if (keep && synced[i] && std::rename(items[i].part.c_str(), items[i].target.c_str()) == 0)
                job->filesDone.fetch_add(1, std::memory_order_relaxed);
            else
                std::remove(items[i].part.c_str());
        }
    }

    std::shared_ptr<FetchJob> job_;
    std::vector<FetchItem> batch_;
    std::vector<std::future<void>> inFlight_;
};

// Closes the file; a clean one waits for its rename, anything else is deleted.
void close(FileTransfer& transfer, bool clean, PendingRenames* pending)
{
    if (transfer.file) {
        if (clean) clean = std::fflush(transfer.file) == 0;
        if (std::fclose(transfer.file) != 0) clean = false;
        transfer.file = nullptr;
    }
    if (clean && pending) pending->add(transfer.item);
    else std::remove(transfer.item.part.c_str());
}

} // namespace

void runFetchJob(std::shared_ptr<FetchJob> job)
{
    CURLM* multi = makeMultiHandle();
    std::vector<std::unique_ptr<FileTransfer>> running;
    PendingRenames pending(job);
    auto startNext = [&] {
        while (multi && static_cast<int>(running.size()) < job->parallel && !job->items.empty() &&
               !job->cancelled.load(std::memory_order_relaxed)) {
            auto transfer = std::make_unique<FileTransfer>();
            transfer->item = std::move(job->items.back());
            job->items.pop_back();
            if (!open(*transfer, *job)) {
                if (transfer->easy) curl_easy_cleanup(transfer->easy);
                close(*transfer, false, nullptr);
                continue;
            }
            curl_multi_add_handle(multi, transfer->easy);
            running.push_back(std::move(transfer));
        }
    };
    auto release = [&](FileTransfer& transfer) {
        curl_multi_remove_handle(multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
    };

    startNext();
    while (!running.empty() && !job->cancelled.load(std::memory_order_relaxed)) {
        int active = 0;
        curl_multi_perform(multi, &active);
        int queued = 0;
        bool ended = false;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            FileTransfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            long status = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
            const bool sizeOk = transfer->item.expectedSize < 0 ||
                                static_cast<double>(transfer->written) == transfer->item.expectedSize;
            const bool clean = message->data.result == CURLE_OK && status == 200 && !transfer->writeFailed && sizeOk;
            release(*transfer);
            close(*transfer, clean, &pending);
            std::erase_if(running, [&](const auto& t) { return t.get() == transfer; });
            ended = true;
        }
        if (ended) startNext();
        if (!running.empty()) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    for (auto& transfer : running) {
        release(*transfer);
        close(*transfer, false, nullptr);
    }
    pending.wait();
    if (multi) curl_multi_cleanup(multi);
    job->finished.store(true, std::memory_order_release);
    liveWorkers.fetch_sub(1);
}

int activeFetchWorkers()
{
    return liveWorkers.load();
}

void startFetchWorker(std::shared_ptr<FetchJob> job)
{
    ensureCurlReady();
    liveWorkers.fetch_add(1);
    std::thread(runFetchJob, std::move(job)).detach();
}
