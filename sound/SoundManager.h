#pragma once

#include <string>

// Background music and sound effects by file name (found through the file search, or a full
// path). One instance for the life of the process.
class SoundManager {
public:
    static SoundManager* sharedObject();

    // The same name as the music now selected goes on playing without a restart; any other
    // name loops at volume 0.5.
    void playBGM(const std::string& file);
    // Plays once at volume 0.7; returns the audio engine's id (0 when it could not play).
    unsigned playSE(const std::string& file);
    void stopSE(unsigned id);
    void stopAllSE();
    // Forgets the selected name and stops the music, releasing its data.
    void stopBGM();

    const std::string& currentBGM() const { return bgm_; }
    // The effect asked for last, whether or not it could play (what a test can hear).
    const std::string& lastSE() const { return lastSE_; }

    // The fixed sound names used across the program.
    static constexpr const char* kSelect = "SE_select.mp3";
    static constexpr const char* kDialogCancel = "SE_dialog_cancel.mp3";
    static constexpr const char* kCancel = "SE_cancel.mp3";
    static constexpr const char* kError = "SE_error.mp3";
    static constexpr const char* kQuestion = "SE_question.mp3";
    static constexpr const char* kHurryUp = "SE_hurryup.mp3";
    static constexpr const char* kClock = "SE_clock.mp3";
    static constexpr const char* kCorrect = "SE_correct.mp3";
    static constexpr const char* kWrong = "SE_ng.mp3";
    static constexpr const char* kLockOn = "SE_lockon.mp3";
    static constexpr const char* kMeleeChop = "se_melee_chop_1.mp3";
    static constexpr const char* kDead = "SE_dead.mp3";
    static constexpr const char* kStageClear = "SE_stageclear.mp3";
    static constexpr const char* kGameOver = "SE_gameover.mp3";
    static constexpr const char* kStageNext = "SE_stagenext.mp3";
    static constexpr const char* kWarning = "SE_warning.mp3";
    static constexpr const char* kEncount = "SE_encount.mp3";
    static constexpr const char* kEncountFlush = "SE_encount_flush.mp3";
    static constexpr const char* kSuka = "SE_suka.mp3";
    static constexpr const char* kKirakira = "SE_kirakira.mp3";
    static constexpr const char* kGoGoGo = "SE_gogogo.mp3";
    static constexpr const char* kGacha = "SE_gacha.mp3";
    static constexpr const char* kGachaOpen = "SE_gacha_open.mp3";
    static constexpr const char* kGachaClosed = "SE_gacha_closed.mp3";
    static constexpr const char* kNext = "SE_next.mp3";
    static constexpr const char* kUnlock = "SE_unlock.mp3";
    static constexpr const char* kPremiere = "SE_premiere.mp3";
    static constexpr const char* kShu = "SE_shu.mp3";
    static constexpr const char* kItemGet = "SE_itemget.mp3";
    static constexpr const char* kMainBGM = "BGM_03.mp3";
    static constexpr const char* kBattleBGM = "BGM_13.mp3";

private:
    SoundManager() = default;

    std::string bgm_;
    std::string lastSE_;
};
