#pragma once

#include "engine/IdlingResources.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

#include <rapidjson/document.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class ProgressTimer;
}
struct FetchJob;
struct ChecksumJob;

// Brings one content set up to date under the library directory: fetches the set's
// "version.dat", checks the listed files (presence and checksum), fetches what is missing or
// damaged five at a time, shows a small progress ring, and posts kNotification with a Double:
// the set's version, or −1 when the version file was unusable or files still fail after the
// passes. Usage: create, setSetName, setBaseUrl, setCurrentVersion, optionally
// setDownloadScene / setDownloadList, observe kNotification, startDownload.
class GDTDownloader : public engine::Node {
public:
    static constexpr const char* kNotification = "DOWNLOAD_COMPLETE";
    static constexpr const char* kAtlas = "dl_images.plist";
    static constexpr int kZOrder = 2147483647;
    static constexpr int kParallelTransfers = 5;
    static constexpr int kPassBudget = 5;
    // Versions are 0..2³¹−2, so a stored version can always be passed by a newer one.
    static constexpr int kMaxVersion = 2147483646;

    // A "version" (or any count the servers send) as an integer in 0..kMaxVersion; none for
    // anything else (fractions, out of range, not a number).
    static std::optional<int> versionNumber(const rapidjson::Value& value);
    // Reads a "version.dat" text into `document`: false when it is unusable (no JSON object,
    // no "files" list outside scene mode, or a "version" that is not a plain count). `version`
    // is −1 when the file names none.
    static bool readVersionFile(std::string_view text, bool sceneMode, rapidjson::Document& document, int& version);

    // A set name is one folder segment: letters, digits, "_" and "-".
    static bool isSafeSetName(const std::string& name);

    // Makes a downloader and makes it the current instance.
    static GDTDownloader* create();
    // The downloader made last, while it exists.
    static GDTDownloader* getInstance();

    GDTDownloader();
    ~GDTDownloader() override;

    // Folder name of the set on the server and on the device (one segment: letters, digits,
    // "_" and "-").
    void setSetName(const std::string& name) { setName_ = name; }
    const std::string& setName() const { return setName_; }
    // The content server's base URL followed by the set name and "/".
    void setBaseUrl(const std::string& url) { baseUrl_ = url; }
    const std::string& baseUrl() const { return baseUrl_; }
    void setCurrentVersion(int version) { currentVersion_ = version; }
    int currentVersion() const { return currentVersion_; }
    int newVersion() const { return newVersion_; }
    void setAgent(const std::string& agent) { agent_ = agent; }

    // Scene mode: only the files of one scene ("unique" + "require"[scene]) or of a list.
    void setDownloadScene(const std::string& scene);
    void setDownloadList(const std::vector<std::string>& files);

    // Adds the downloader to the running scene; the work starts when it enters.
    void startDownload();

    virtual const std::string& getDataDir() const { return dataDir_; }
    virtual void setDataDir(const std::string& dir) { dataDir_ = dir; }
    virtual const std::string& getTmpDir() const { return tmpDir_; }
    virtual void setTmpDir(const std::string& dir) { tmpDir_ = dir; }
    virtual const std::vector<std::string>& getFiles() const { return downloadList_; }
    virtual void setFiles(const std::vector<std::string>& files) { downloadList_ = files; }
    // Files checked good plus files received in this pass.
    virtual double getDownloadCount() const;
    virtual void setDownloadCount(double count);
    // Whether the current worker has ended.
    virtual bool getDownloadComplete() const;
    virtual void setDownloadComplete(bool complete);

    // Shown percentage (0..100) of the running pass.
    int percentage() const { return shownPercent_; }
    // Passes run so far (tests).
    int passCount() const { return passes_; }

    void onEnter() override;
    void onExit() override;
    std::string kindName() const override { return "GDTDownloader"; }

private:
    void begin();
    void versionCheck(float dt);
    void filePass();
    // The rest of a pass, once its checksums are read.
    void checkedPass();
    void progressUpdate(float dt);
    void finish();
    void showProgress(int percent);
    void cancelJob();

    std::string setName_;
    std::string baseUrl_;
    int currentVersion_ = 0;
    int newVersion_ = -1;
    std::string agent_;
    double bytesChecked_ = 0;
    double bytesTotal_ = 0;
    rapidjson::Document version_;
    std::vector<std::string> sceneFiles_;
    bool sceneMode_ = false;
    std::string sceneName_;
    int passBudget_ = 0;
    engine::Node* numberNode_ = nullptr;
    engine::ProgressTimer* progress_ = nullptr;
    std::string dataDir_;
    std::string tmpDir_;
    std::vector<std::string> downloadList_;
    double filesChecked_ = 0;
    double listSize_ = 0;

    std::shared_ptr<FetchJob> job_;
    bool versionStage_ = false;
    std::shared_ptr<ChecksumJob> checksums_;
    engine::TouchDispatcher::Block touchBlock_;
    engine::IdlingResources::Busy busy_;  // held with the touch block
    std::set<std::string> gaveBudgetBack_;
    bool refusedNames_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool loadedAtlas_ = false;
    int shownPercent_ = -1;
    int passes_ = 0;
};
