#include "net/GDTDownloader.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/IdlingResources.h"
#include "engine/NotificationCenter.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Value.h"
#include "net/CurlSetup.h"
#include "net/FileFetch.h"
#include "script/util/TKSutil.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

using namespace engine;

namespace {

GDTDownloader* currentInstance = nullptr;

constexpr const char* kVersionFile = "version.dat";
constexpr const char* kPartSuffix = ".part";

// Set names become one folder under the library directory.
bool safeSetName(const std::string& name)
{
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* key)
{
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

void appendStrings(const rapidjson::Value* array, std::vector<std::string>& out)
{
    if (!array || !array->IsArray()) return;
    for (const auto& entry : array->GetArray())
        if (entry.IsString()) out.emplace_back(entry.GetString(), entry.GetStringLength());
}

// The members of an object by name; sets list thousands of files, so lookups must not scan.
using MemberIndex = std::unordered_map<std::string_view, const rapidjson::Value*>;
MemberIndex indexMembers(const rapidjson::Value* object)
{
    MemberIndex index;
    if (!object || !object->IsObject()) return index;
    index.reserve(object->MemberCount());
    for (const auto& entry : object->GetObject())
        index.emplace(std::string_view(entry.name.GetString(), entry.name.GetStringLength()), &entry.value);
    return index;
}

const rapidjson::Value* find(const MemberIndex& index, const std::string& name)
{
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

// A listed size, or −1 when the list has none for the name (or it is not a usable number).
double listedSize(const MemberIndex& sizes, const std::string& name)
{
    const auto* size = find(sizes, name);
    if (!size || !size->IsNumber() || !std::isfinite(size->GetDouble()) || size->GetDouble() < 0) return -1;
    return size->GetDouble();
}

// The file's checksum, read in pieces; none when the file cannot be read (missing included).
std::optional<int> fileChecksum(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    static thread_local std::vector<char> buffer(1 << 16);
    uint32_t sum = 0;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) sum += static_cast<uint32_t>(TKSutil::checkSum(std::string_view(buffer.data(), got)));
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok) return std::nullopt;
    return static_cast<int32_t>(sum);
}

// Checksums of the files that have an expected one, read by a few threads at once: a large
// set is checked in a fraction of the time one reader needs, and the decisions stay here.
std::vector<std::optional<int>> checksumFiles(const std::string& dir, const std::vector<std::string>& names,
                                              const std::vector<std::optional<int>>& wanted,
                                              const std::atomic<bool>& cancelled)
{
    std::vector<std::optional<int>> sums(names.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; !cancelled.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < names.size();)
            if (wanted[i]) sums[i] = fileChecksum(dir + names[i]);
    };
    const size_t helpers = names.size() < 64 ? 0 : std::min<size_t>(3, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
    work();
    for (auto& thread : threads) thread.join();
    return sums;
}

} // namespace

// The checksums of one pass, read on a thread of their own: reading a large set takes many
// milliseconds, too long for a frame. The pass goes on when `done` is set.
struct ChecksumJob {
    std::string dir;
    std::vector<std::string> names;
    std::vector<std::optional<int>> wanted;
    std::vector<std::optional<int>> sums;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
};

std::optional<int> GDTDownloader::versionNumber(const rapidjson::Value& value)
{
    if (!value.IsNumber()) return std::nullopt;
    const double number = value.GetDouble();
    if (!(number >= 0 && number <= kMaxVersion) || number != std::floor(number)) return std::nullopt;
    return static_cast<int>(number);
}

bool GDTDownloader::readVersionFile(std::string_view text, bool sceneMode, rapidjson::Document& document, int& version)
{
    version = -1;
    if (text.empty() || !TKSutil::parseJson(text, document) || !document.IsObject()) return false;
    if (!sceneMode && !(member(document, "files") && member(document, "files")->IsArray())) return false;
    const auto* given = member(document, "version");
    if (!given) return true;
    // A version the device cannot store and compare exactly would skip later checks.
    const std::optional<int> number = versionNumber(*given);
    if (!number) return false;
    version = *number;
    return true;
}

bool GDTDownloader::isSafeSetName(const std::string& name)
{
    return safeSetName(name);
}

GDTDownloader* GDTDownloader::create()
{
    auto* downloader = makeAutoreleased<GDTDownloader>();
    currentInstance = downloader;
    return downloader;
}

GDTDownloader* GDTDownloader::getInstance()
{
    return currentInstance;
}

GDTDownloader::GDTDownloader() = default;

GDTDownloader::~GDTDownloader()
{
    cancelJob();
    NotificationCenter::shared().removeAllObservers(this);
    if (currentInstance == this) currentInstance = nullptr;
}

double GDTDownloader::getDownloadCount() const
{
    return filesChecked_ + (job_ ? job_->filesDone.load(std::memory_order_relaxed) : 0);
}

void GDTDownloader::setDownloadCount(double count)
{
    filesChecked_ = count;
}

bool GDTDownloader::getDownloadComplete() const
{
    return !job_ || job_->finished.load(std::memory_order_acquire);
}

void GDTDownloader::setDownloadComplete(bool complete)
{
    // Only a finished worker's job may be dropped; a running one finishes by itself.
    if (!complete && getDownloadComplete()) job_.reset();
}

void GDTDownloader::setDownloadScene(const std::string& scene)
{
    sceneFiles_.clear();
    sceneName_ = scene;
    sceneMode_ = true;
}

void GDTDownloader::setDownloadList(const std::vector<std::string>& files)
{
    sceneFiles_ = files;
    sceneMode_ = true;
}

void GDTDownloader::startDownload()
{
    Scene* scene = Director::shared().runningScene();
    if (!scene) return;
    auto& center = NotificationCenter::shared();
    // Transfers go on in the background; the handlers are there for the application events.
    center.addObserver(this, [](Ref*) {}, "event_come_to_background");
    center.addObserver(this, [](Ref*) {}, "event_come_to_foreground");
    scene->addChild(this, kZOrder);
}

void GDTDownloader::onEnter()
{
    Node::onEnter();
    if (started_) return;
    started_ = true;
    begin();
}

void GDTDownloader::onExit()
{
    Node::onExit();
    cancelJob();
    unscheduleAllSelectors();
    if (loadedAtlas_) SpriteFrameCache::shared().removeSpriteFramesFromFile(kAtlas);
    loadedAtlas_ = false;
    touchBlock_.release();
    busy_.release();
}

void GDTDownloader::cancelJob()
{
    if (job_) job_->cancelled.store(true);
    if (checksums_) checksums_->cancelled.store(true);
}

void GDTDownloader::begin()
{
    auto& frames = SpriteFrameCache::shared();
    // Unloaded on exit only when this downloader brought it: the request overlay shares it.
    loadedAtlas_ = !frames.isLoaded(kAtlas) && frames.addSpriteFramesWithFile(kAtlas);
    if (baseUrl_.empty() || setName_.empty()) return;
    touchBlock_ = TouchDispatcher::shared().block();
    busy_ = IdlingResources::busy("GDTDownloader " + setName_);
    const std::string& library = FileUtils::shared().libraryPath();
    if (!safeSetName(setName_) || library.empty()) {
        newVersion_ = -1;
        scheduleOnce("finish", [this](float) { finish(); }, 0);
        return;
    }
    setDataDir(library + setName_ + "/");
    setTmpDir(getDataDir());
    FileUtils::createDirectories(getDataDir());

    if (sceneMode_ && !sceneFiles_.empty() &&
        std::all_of(sceneFiles_.begin(), sceneFiles_.end(), [this](const std::string& name) {
            return FileUtils::isConfinedRelativePath(name) && FileUtils::fileExists(getDataDir() + name);
        })) {
        newVersion_ = std::max(currentVersion_, 0);
        scheduleOnce("finish", [this](float) { finish(); }, 0);
        return;
    }

    const Size window = Director::shared().winSize();
    const Vec2 spot{window.width - 99, 129};
    if (Sprite* base = Sprite::createWithSpriteFrameName("download_base.png")) {
        base->setPosition(spot);
        addChild(base);
    }
    if (Sprite* over = Sprite::createWithSpriteFrameName("download_over.png")) {
        progress_ = ProgressTimer::create(over);
        progress_->setType(ProgressTimer::Type::Radial);
        progress_->setPercentage(0);
        progress_->setPosition(spot);
        addChild(progress_, 0, 0);
    }
    numberNode_ = Node::create();
    numberNode_->setCascadeOpacityEnabled(true);
    addChild(numberNode_);
    showProgress(0);

    auto job = std::make_shared<FetchJob>();
    job->agent = agent_;
    job->settings = TransferSettings::current();
    job->parallel = 1;
    const std::string target = getDataDir() + kVersionFile;
    // The version file is read whole into memory: it gets the bound of buffered replies.
    job->items.push_back({escapeSpaces(baseUrl_) + kVersionFile, target, target + kPartSuffix, -1,
                          job->settings.maxReplyBytes});
    job_ = job;
    versionStage_ = true;
    schedule("versionCheck", [this](float dt) { versionCheck(dt); });
    startFetchWorker(job);
}

void GDTDownloader::versionCheck(float)
{
    if (!getDownloadComplete()) return;
    unschedule("versionCheck");
    const bool fetched = job_->filesDone.load() == 1;
    job_.reset();
    versionStage_ = false;

    // A failed fetch leaves the previous file in place; it must not pass for the server's.
    const std::string text = fetched ? FileUtils::readFileAt(getDataDir() + kVersionFile) : std::string();
    int version = -1;
    if (!readVersionFile(text, sceneMode_, version_, version)) {
        newVersion_ = -1;
        finish();
        return;
    }
    if (version >= 0) {
        newVersion_ = version;
    } else {
        newVersion_ = 0;
        currentVersion_ = -1;
    }
    if (currentVersion_ < newVersion_) {
        passBudget_ = kPassBudget;
        filePass();
    } else {
        finish();
    }
}

void GDTDownloader::filePass()
{
    if (--passBudget_ <= 0) {
        newVersion_ = -1;
        finish();
        return;
    }
    ++passes_;
    filesChecked_ = 0;
    bytesChecked_ = 0;
    bytesTotal_ = 0;
    job_.reset();
    downloadList_.clear();
    refusedNames_ = false;
    const MemberIndex checksums = indexMembers(member(version_, "checksum"));

    if (!sceneName_.empty()) {
        sceneFiles_.clear();
        appendStrings(member(version_, "unique"), sceneFiles_);
        const auto* require = member(version_, "require");
        if (require && require->IsObject()) appendStrings(member(*require, sceneName_.c_str()), sceneFiles_);
    }
    std::vector<std::string> listed;
    if (sceneMode_) listed = sceneFiles_;
    else appendStrings(member(version_, "files"), listed);
    // The same name twice would mean two transfers into one file.
    std::vector<std::string> passList;
    std::unordered_set<std::string> seen;
    for (auto& name : listed)
        if (seen.insert(name).second) passList.push_back(std::move(name));
    listSize_ = static_cast<double>(passList.size());

    // Names come from the server: one that would leave the set folder is never stored.
    std::vector<std::string> names;
    for (auto& name : passList) {
        if (FileUtils::isConfinedRelativePath(name)) names.push_back(std::move(name));
        else refusedNames_ = true;
    }
    auto expectedSums = [&] {
        std::vector<std::optional<int>> out(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            if (const auto* expected = find(checksums, names[i]); expected && expected->IsNumber())
                out[i] = toInt32(expected->GetDouble());
        return out;
    }();
    auto check = std::make_shared<ChecksumJob>();
    check->dir = getDataDir();
    check->names = std::move(names);
    check->wanted = std::move(expectedSums);
    checksums_ = check;
    std::thread([check] {
        check->sums = checksumFiles(check->dir, check->names, check->wanted, check->cancelled);
        check->done.store(true, std::memory_order_release);
    }).detach();
    schedule("checksums", [this](float) {
        if (!checksums_->done.load(std::memory_order_acquire)) return;
        unschedule("checksums");
        checkedPass();
    });
}

void GDTDownloader::checkedPass()
{
    std::shared_ptr<ChecksumJob> check = std::move(checksums_);
    const std::vector<std::string>& names = check->names;
    const std::vector<std::optional<int>>& expectedSums = check->wanted;
    const std::vector<std::optional<int>>& sums = check->sums;
    const auto* sizeMember = member(version_, "fileSize");
    const bool sizesKnown = sizeMember && sizeMember->IsObject();
    const MemberIndex sizes = indexMembers(sizeMember);
    if (!sizesKnown) bytesTotal_ = -1;

    bool mismatch = false;
    std::vector<std::string> mismatched;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const double size = sizesKnown ? listedSize(sizes, name) : -1;
        if (size > 0) bytesTotal_ += size;
        // A checked file is simply opened: a missing one fails to open like an unreadable one.
        const bool checked = expectedSums[i].has_value();
        if (checked ? !sums[i] : !FileUtils::fileExists(getDataDir() + name)) {
            downloadList_.push_back(name);
            continue;
        }
        if (checked && *sums[i] != *expectedSums[i]) {
            downloadList_.push_back(name);
            mismatch = true;
            mismatched.push_back(name);
            continue;
        }
        if (size > 0) bytesChecked_ += size;
        filesChecked_ += 1;
    }
    // A mismatch gives its pass back once per file, so a file that never matches cannot
    // keep the passes going.
    if (mismatch) {
        bool fresh = false;
        for (const auto& name : mismatched) fresh = gaveBudgetBack_.insert(name).second || fresh;
        if (fresh) ++passBudget_;
    }

    if (downloadList_.empty()) {
        // Refused names can never arrive; retrying would not help.
        if (refusedNames_) newVersion_ = -1;
        finish();
        return;
    }

    auto job = std::make_shared<FetchJob>();
    job->agent = agent_;
    job->settings = TransferSettings::current();
    job->parallel = kParallelTransfers;
    const std::string base = escapeSpaces(baseUrl_);
    for (const auto& name : getFiles()) {
        const std::string target = getDataDir() + name;
        const double size = sizesKnown ? listedSize(sizes, name) : -1;
        job->items.push_back({base + encodePathSegments(name), target, getTmpDir() + name + kPartSuffix, size});
    }
    job_ = job;
    shownPercent_ = -1;
    progressUpdate(0);
    schedule("progress", [this](float dt) { progressUpdate(dt); });
    startFetchWorker(job);
}

void GDTDownloader::progressUpdate(float)
{
    // Read before the counters: once the worker is seen done, they hold its final values, so the
    // pass's last frame shows where it really ended (100 when every file arrived).
    const bool done = getDownloadComplete();
    double percent = 0;
    if (bytesTotal_ > 0) {
        const double received = job_ ? static_cast<double>(job_->bytesReceived.load(std::memory_order_relaxed)) : 0;
        percent = (bytesChecked_ + received) / bytesTotal_ * 100;
    } else if (listSize_ > 0) {
        percent = getDownloadCount() / listSize_ * 100;
    }
    showProgress(static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0))));
    // The next pass only once the worker is done with the files.
    if (done && isScheduled("progress")) {
        unschedule("progress");
        filePass();
    }
}

void GDTDownloader::showProgress(int percent)
{
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    if (progress_) progress_->setPercentage(static_cast<float>(percent));
    if (!numberNode_) return;
    numberNode_->removeAllChildren();
    const Size window = Director::shared().winSize();
    TKSutil::addNumStr(numberNode_, percent, "progress_%c.png", {window.width - 90, 124}, 12, 1, 0, TKSutil::kAlignRight);
}

void GDTDownloader::finish()
{
    if (finished_) return;
    finished_ = true;
    unscheduleAllSelectors();
    NotificationCenter::shared().removeAllObservers(this);
    auto* result = Double::create(newVersion_);
    RefPtr<GDTDownloader> keepAlive(this);
    removeFromParent();
    touchBlock_.release();
    busy_.release();
    NotificationCenter::shared().post(kNotification, result);
}
