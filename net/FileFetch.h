#pragma once

#include "net/CurlSetup.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One file to bring: received into `part` beside the target and renamed over `target` only
// after a clean finish, so a cut transfer or an error body never replaces a good file.
struct FetchItem {
    std::string url;
    std::string target;
    std::string part;
    double expectedSize = -1;  // −1: unknown
    // With no expected size: the most a reply may bring (−1: no bound). Past either, the
    // transfer stops and fails.
    int64_t maxBytes = -1;
};

// A batch of files for one worker, shared with the node that started it. The node fills the
// inputs before the worker starts and only reads the counters while it runs.
struct FetchJob {
    std::vector<FetchItem> items;  // taken from the back
    std::string agent;
    TransferSettings settings;
    int parallel = 5;

    std::atomic<bool> cancelled{false};
    std::atomic<int64_t> bytesReceived{0};
    std::atomic<int> filesDone{0};
    std::atomic<bool> finished{false};
};

// Runs on the worker thread until every item has ended or the job is cancelled; sets
// `finished` (release) last.
void runFetchJob(std::shared_ptr<FetchJob> job);

// Fetch workers still running (tests wait for them).
int activeFetchWorkers();
void startFetchWorker(std::shared_ptr<FetchJob> job);
