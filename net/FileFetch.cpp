/*
 * Downloads a batch of files on a detached thread, several at a time through one curl multi
 * handle. startFetchWorker launches runFetchJob, whose loop opens items, drives libcurl, judges
 * the transfers that ended and refills the free places. libcurl calls writeToFile and
 * reportProgress from inside that loop, so a FileTransfer needs no lock; progress and cancellation
 * cross threads through the job's atomics. A failed transfer is not retried here, it just stays
 * out of filesDone.
 */
#include "net/FileFetch.h"

#include "engine/FileUtils.h"

#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> liveWorkers{0};

// libcurl keeps this object's address for its callbacks, so it must not move while the handle
// lives; the worker holds it by unique_ptr for that reason.
struct FileTransfer {
    FetchItem item;
    CURL* easy = nullptr;
    FILE* file = nullptr;
    FetchJob* job = nullptr;
    curl_off_t lastReceived = 0;
    int64_t written = 0;
    int64_t limit = -1;
    bool lengthChecked = false;
    bool writeFailed = false;
};

// A declared length that differs from the listed size (or passes the bound) ends the transfer
// before its body is taken.
bool declaredLengthFits(FileTransfer& transfer)
{
    curl_off_t declared = -1;
    // A missing length is no failure: the bytes are counted as they come and compared with the
    // expected size at the end.
    if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) != CURLE_OK || declared < 0)
        return true;
    if (transfer.item.expectedSize >= 0) return static_cast<double>(declared) == transfer.item.expectedSize;
    return transfer.limit < 0 || declared <= transfer.limit;
}

size_t writeToFile(char* data, size_t size, size_t count, void* target)
{
    auto* transfer = static_cast<FileTransfer*>(target);
    const size_t bytes = size * count;
    if (!transfer->lengthChecked) {
        transfer->lengthChecked = true;
        if (!declaredLengthFits(*transfer)) {
            transfer->writeFailed = true;
            return 0;
        }
    }
    // Returning less than given makes libcurl stop the transfer with a write error.
    if (transfer->limit >= 0 && transfer->written + static_cast<int64_t>(bytes) > transfer->limit) {
        transfer->writeFailed = true;
        return 0;
    }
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
    // libcurl reports a running total, so only the difference is added: totals of 1000 and then
    // 1500 add 1000 and 500. Bytes of a transfer that fails later stay counted.
    transfer->job->bytesReceived.fetch_add(received - transfer->lastReceived, std::memory_order_relaxed);
    transfer->lastReceived = received;
    return transfer->job->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

// On false the transfer may already hold an open file or a handle, and the caller must release
// both.
bool open(FileTransfer& transfer, FetchJob& job)
{
    const auto parent = std::filesystem::path(transfer.item.part).parent_path().string();
    if (!parent.empty() && !engine::FileUtils::createDirectories(parent)) return false;
    transfer.file = std::fopen(transfer.item.part.c_str(), "wb");
    if (!transfer.file) return false;
    transfer.easy = makeEasyHandle(transfer.item.url, job.agent, job.settings);
    if (!transfer.easy) return false;
    transfer.job = &job;
    // An expected size doubles as the byte limit. From 9e18 up no limit is set, since a double
    // beyond the range of int64_t has no defined conversion.
    if (transfer.item.expectedSize < 0) transfer.limit = transfer.item.maxBytes;
    else if (transfer.item.expectedSize < 9e18) transfer.limit = static_cast<int64_t>(transfer.item.expectedSize);
    // libcurl refuses a declared length past the bound before any byte arrives.
    if (transfer.limit >= 0) curl_easy_setopt(transfer.easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));
    // Larger reads mean fewer callbacks and writes per file.
    curl_easy_setopt(transfer.easy, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(transfer.easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(transfer.easy, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(transfer.easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(transfer.easy, CURLOPT_PRIVATE, &transfer);
    return true;
}

// Closes the file; the received bytes replace the target only when everything went right,
// and by a rename, so a reader never sees a torn file.
bool close(FileTransfer& transfer, bool clean)
{
    if (transfer.file) {
        // Buffered bytes may fail to reach the disk only at this point, so a flush or close error
        // also spoils the file.
        if (clean) clean = std::fflush(transfer.file) == 0;
        if (std::fclose(transfer.file) != 0) clean = false;
        transfer.file = nullptr;
    }
    if (clean) clean = std::rename(transfer.item.part.c_str(), transfer.item.target.c_str()) == 0;
    if (!clean) std::remove(transfer.item.part.c_str());
    return clean;
}

} // namespace

void runFetchJob(std::shared_ptr<FetchJob> job)
{
    CURLM* multi = makeMultiHandle();
    std::vector<std::unique_ptr<FileTransfer>> running;
    auto startNext = [&] {
        while (multi && static_cast<int>(running.size()) < job->parallel && !job->items.empty() &&
               !job->cancelled.load(std::memory_order_relaxed)) {
            auto transfer = std::make_unique<FileTransfer>();
            transfer->item = std::move(job->items.back());
            job->items.pop_back();
            // An item that cannot be opened is dropped without taking a place, and the loop goes
            // on to the next one.
            if (!open(*transfer, *job)) {
                if (transfer->easy) curl_easy_cleanup(transfer->easy);
                close(*transfer, false);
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
            // Catches a short body that had no declared length: 4200 bytes received for a listed
            // 5000 fail here.
            const bool sizeOk = transfer->item.expectedSize < 0 ||
                                static_cast<double>(transfer->written) == transfer->item.expectedSize;
            // Worked out before release, because the message is no longer valid once its handle
            // leaves the multi handle. An error page also ends with CURLE_OK, hence the status
            // test.
            const bool clean = message->data.result == CURLE_OK && status == 200 && !transfer->writeFailed && sizeOk;
            release(*transfer);
            if (close(*transfer, clean)) job->filesDone.fetch_add(1, std::memory_order_relaxed);
            std::erase_if(running, [&](const auto& t) { return t.get() == transfer; });
            ended = true;
        }
        if (ended) startNext();
        // Sleeps until there is traffic, but at most 50 ms, so a cancellation is noticed soon even
        // on a silent connection.
        if (!running.empty()) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    for (auto& transfer : running) {
        release(*transfer);
        close(*transfer, false);
    }
    if (multi) curl_multi_cleanup(multi);
    // The last write to the job: a thread that reads true with acquire also sees the final
    // counters and the renamed files.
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
    // Counted before the thread exists, so activeFetchWorkers cannot miss a worker that is about
    // to start.
    liveWorkers.fetch_add(1);
    std::thread(runFetchJob, std::move(job)).detach();
}
