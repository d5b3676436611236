/*
 * Runs the lotteries and the key shop: it lists them, takes payment, hands out prizes or items and
 * reports the result. A draw goes through gachaStart, which checks the request, takes the cost,
 * calls grantPrize once per draw and then writes the log and the reply. Characters and weapons go
 * on to grantRecord, which inserts a new record or improves the owned one. The best rarity drawn
 * is carried through these calls by reference and then selects the stages. The shop commands share
 * spendKeys with the lotteries and addShopList with each other. User info is written after all
 * changes, so it is read from the updated account.
 */
#include <algorithm>
#include <ctime>
#include <set>

#include "net/envelope/Envelope.h"
#include "server/core/Belongings.h"
#include "server/core/Command.h"
#include "server/core/LevelTable.h"
#include "server/core/LotteryCatalog.h"
#include "server/core/RequestFields.h"
#include "server/core/ServerError.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

// Highest limit break a record can reach through duplicates. Starting from 0, the first four
// duplicates each raise it, and from the fifth on only rings are given.
constexpr int64_t kMaxOverLimit = 4;

rapidjson::Value text(const std::string& value, Allocator& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

// Turns stored JSON into a value living in the reply's allocator, so it can be put into the reply
// after the local document is gone. Callers index the result by position, so the text has to hold
// a JSON array.
rapidjson::Value parse(const std::string& json, Allocator& allocator) {
    rapidjson::Document doc(&allocator);
    doc.Parse(json.c_str(), json.size());
    // A ServerError and not a CommandFailure, since the fault lies in stored data and not in the
    // request.
    if (doc.HasParseError()) throw ServerError("a stored record is damaged");
    rapidjson::Value value;
    value.CopyFrom(doc, allocator);
    return value;
}

// Takes `cost` keys; a refusal when the player has fewer (the conditional update decides, so two
// purchases at once can never both spend the same keys).
void spendKeys(Session& db, const Account& account, int64_t cost) {
    // The result is the number of rows changed. With 8 keys and a cost of 9 the condition fails,
    // no row changes and the refusal is thrown.
    if (db.run("UPDATE accounts SET key_count = key_count - $1 WHERE id = $2 AND key_count >= $1", {cost, account.rowId}) != 1) {
        throw CommandFailure("キーが足りません");
    }
}

bool ownsAvator(Session& db, const Account& account) {
    return !db.query("SELECT 1 FROM avators WHERE account_id = $1 LIMIT 1", {account.rowId}).empty();
}

// ---- gachaData ----

rapidjson::Value lotteryEntry(const Lottery& lottery, Allocator& allocator) {
    // One lottery as an array: name, price, category, pay item, line-up, rate text.
    rapidjson::Value entry(rapidjson::kArrayType);
    entry.PushBack(text(lottery.name, allocator), allocator);
    entry.PushBack(lottery.price, allocator);
    entry.PushBack(text(lottery.category, allocator), allocator);
    entry.PushBack(lottery.payItem, allocator);
    rapidjson::Value lineUp(rapidjson::kArrayType);
    std::set<std::pair<std::string, int64_t>> shown;
    for (const auto& prize : lottery.prizes) {
        // The line-up shows characters and weapons only; other prizes can be drawn but are not
        // listed here.
        if (prize.kind != "avator" && prize.kind != "weapon") continue;
        // The same prize may stand in the lottery more than once; kind and id together identify
        // it, so a character and a weapon with equal ids are both shown.
        if (!shown.emplace(prize.kind, prize.id).second) continue;
        rapidjson::Value cell(rapidjson::kArrayType);
        cell.PushBack(text(prize.kind, allocator), allocator);
        cell.PushBack(text(std::to_string(prize.id), allocator), allocator);
        lineUp.PushBack(cell, allocator);
    }
    entry.PushBack(lineUp, allocator);
    entry.PushBack(text(lottery.rateText(), allocator), allocator);
    return entry;
}

void gachaData(CommandContext& ctx) {
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& lottery : lotteryCatalog().lotteries) list.PushBack(lotteryEntry(lottery, ctx.allocator()), ctx.allocator());
    ctx.reply.AddMember("gacha", list, ctx.allocator());
}

// ---- gachaStart ----

// A character or weapon prize: new, or (already owned) rings and one more limit break on the
// owned copy. Returns the prize entry.
rapidjson::Value grantRecord(CommandContext& ctx, const Prize& prize, int64_t& bestRarity) {
    auto& allocator = ctx.allocator();
    const bool weapon = prize.kind == "weapon";
    const char* table = weapon ? "weapons" : "avators";
    // Takes the oldest copy, so repeated duplicates improve the same row. The table name comes
    // from the two literals above, while the values are bound.
    const std::string select = std::string("SELECT id, record FROM ") + table +
                               " WHERE account_id = $1 AND base_id = $2 ORDER BY id LIMIT 1";
    // Asked anew for every draw, so the second copy of a prize within one ten-draw finds the row
    // that the first one inserted and counts as a duplicate.
    const Rows owned = ctx.db.query(select, {ctx.account.rowId, prize.id});
    rapidjson::Value entry(rapidjson::kArrayType);
    entry.PushBack(text(prize.kind, allocator), allocator);
    bestRarity = std::max(bestRarity, prize.rarity);
    if (owned.empty()) {
        const std::string insert = std::string("INSERT INTO ") + table + " (account_id, base_id, record) VALUES ($1, $2, $3) RETURNING id";
        const Rows made = ctx.db.query(insert, {ctx.account.rowId, prize.id, prize.record});
        if (made.empty()) throw ServerError("an insert returned no id");
        rapidjson::Value record = parse(prize.record, allocator);
        // The database assigns the id, so it is known only after the insert. It goes into the
        // record sent back, while the stored text keeps the prize's own first field.
        record[0].SetInt64(made[0].integer(0));
        entry.PushBack(rapidjson::Value("new"), allocator);
        entry.PushBack(0, allocator);
        entry.PushBack(record, allocator);
        entry.PushBack(false, allocator);
        return entry;
    }
    const int64_t rowId = owned[0].integer(0);
    rapidjson::Value record = parse(owned[0].text(1), allocator);
    const int64_t rings = lotteryCatalog().ringsForDuplicate(prize.rarity);
    // Rings are paid for every duplicate, also when the limit break is already at its maximum.
    ctx.db.run("UPDATE accounts SET ring = ring + $1 WHERE id = $2", {rings, ctx.account.rowId});
    // A field that is not a number counts as no limit break yet. A value of 3 is raised to 4, a
    // value of 4 stays and the record is not rewritten.
    const int64_t overLimit = record[6].IsNumber() ? static_cast<int64_t>(record[6].GetDouble()) : 0;
    const bool raised = overLimit < kMaxOverLimit;
    if (raised) {
        record[6].SetInt64(overLimit + 1);
        const int level = record[3].IsNumber() ? static_cast<int>(record[3].GetDouble()) : 1;
        // The growth values sit at different positions in the two kinds of record: health at 10
        // and attack at 11 for weapons, 12 and 13 for characters.
        const size_t hpGrowth = weapon ? 10 : 12;
        const size_t attackGrowth = weapon ? 11 : 13;
        // Status is worked out again from growth, level and the new limit break. If either growth
        // value is not a number, both old status values stay, yet the limit break still rises.
        if (record[hpGrowth].IsNumber() && record[attackGrowth].IsNumber()) {
            record[5].SetInt64(statusAtLevel(record[hpGrowth].GetDouble(), level, static_cast<int>(overLimit + 1)));
            record[4].SetInt64(statusAtLevel(record[attackGrowth].GetDouble(), level, static_cast<int>(overLimit + 1)));
        }
        const std::string update = std::string("UPDATE ") + table + " SET record = $1 WHERE id = $2";
        // Saved before the row id is put in, so the first field in the store is left as it was.
        ctx.db.run(update, {envelope::writeCompactJson(record), rowId});
    }
    record[0].SetInt64(rowId);
    entry.PushBack(rapidjson::Value("ring"), allocator);
    entry.PushBack(rings, allocator);
    entry.PushBack(record, allocator);
    entry.PushBack(raised, allocator);
    return entry;
}

// Grants one prize and returns its reply entry, whose shape depends on the kind. Rings give kind,
// amount and rarity; items, skins and accessories give kind, a text, rarity and picture.
rapidjson::Value grantPrize(CommandContext& ctx, const Prize& prize, int64_t& bestRarity) {
    if (prize.kind == "avator" || prize.kind == "weapon") return grantRecord(ctx, prize, bestRarity);
    auto& allocator = ctx.allocator();
    bestRarity = std::max(bestRarity, prize.rarity);
    rapidjson::Value entry(rapidjson::kArrayType);
    entry.PushBack(text(prize.kind, allocator), allocator);
    if (prize.kind == "ring" || prize.kind == "rainbowRing") {
        const char* update = prize.kind == "ring" ? "UPDATE accounts SET ring = ring + $1 WHERE id = $2"
                                                  : "UPDATE accounts SET ring_rainbow = ring_rainbow + $1 WHERE id = $2";
        ctx.db.run(update, {prize.amount, ctx.account.rowId});
        entry.PushBack(prize.amount, allocator);
        entry.PushBack(prize.rarity, allocator);
        return entry;
    }
    if (prize.kind == "item") {
        grantItem(ctx.db, ctx.account, prize.id, prize.amount);
    } else if (prize.kind == "skin") {
        // A skin already owned is shown again but not added twice.
        grantSkin(ctx.db, ctx.account, prize.id, prize.name, prize.skin);
    } else {
        // Every kind not named above ends up here as an accessory.
        grantAccessory(ctx.db, ctx.account, prize.skin, prize.name, prize.group);
    }
    entry.PushBack(rapidjson::Value(""), allocator);
    entry.PushBack(prize.rarity, allocator);
    entry.PushBack(text(prize.picture, allocator), allocator);
    return entry;
}

// All refusals come before the first prize is granted, and the cost is taken before the draws.
void gachaStart(CommandContext& ctx) {
    const LotteryCatalog& catalog = lotteryCatalog();
    const Lottery* lottery = catalog.find(requireString(ctx.request, "name"));
    if (!lottery) throw CommandFailure("このガチャは現在開催されていません。");
    const int64_t draws = requireInteger(ctx.request, "type", 1, 10);
    // The range check above also lets 2 to 9 through, so these are refused here.
    if (draws != 1 && draws != 10) throw CommandFailure("回数が正しくありません。");
    // Character lotteries stay open to everyone, so a player without characters can get the first
    // one there.
    if (lottery->category != "avator" && !ownsAvator(ctx.db, ctx.account)) {
        throw CommandFailure("まずはキャラクターガチャでキャラクターを入手してください。");
    }
    if (lottery->payItem == 0) {
        // Ten draws for keys cost as much as nine: at a price of 5 that is 45 keys. Lotteries paid
        // with an item have no such discount and take 50.
        spendKeys(ctx.db, ctx.account, draws == 10 ? 9 * lottery->price : lottery->price);
    } else {
        const int64_t cost = draws * lottery->price;
        if (itemCount(ctx.db, ctx.account, lottery->payItem) < cost) {
            const ItemKind* item = catalog.findItem(lottery->payItem);
            throw CommandFailure((item ? item->name : std::string("アイテム")) + "が足りません");
        }
        // The payment is a grant with a negative amount, after the count above has shown that the
        // player holds enough.
        grantItem(ctx.db, ctx.account, lottery->payItem, -cost);
    }

    auto& allocator = ctx.allocator();
    rapidjson::Value result(rapidjson::kArrayType);
    // Starts at the lowest value used here and is only raised by the draws, so the stages are
    // picked after the loop.
    int64_t bestRarity = 1;
    for (int64_t i = 0; i < draws; ++i) {
        // The position within the batch, 0 to 9, is passed on, so the lottery can treat a draw by
        // its place.
        result.PushBack(grantPrize(ctx, lottery->draw(static_cast<size_t>(i)), bestRarity), allocator);
    }
    rapidjson::Value stages(rapidjson::kArrayType);
    for (const Stage& s : catalog.stagesFor(*lottery, bestRarity)) {
        rapidjson::Value stage(rapidjson::kArrayType);
        stage.PushBack(s.door, allocator).PushBack(s.lock, allocator).PushBack(s.opened, allocator).PushBack(s.flags, allocator);
        stages.PushBack(stage, allocator);
    }

    // The log keeps who drew what, from which lottery and when.
    ctx.db.run("INSERT INTO draw_log (account_id, lottery, draws, prizes, created_at) VALUES ($1, $2, $3, $4, $5)",
               {ctx.account.rowId, lottery->name, draws, envelope::writeCompactJson(result),
                static_cast<int64_t>(std::time(nullptr))});

    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    ctx.reply.AddMember("gachaMode", text(lottery->mode, allocator), allocator);
    ctx.reply.AddMember("gachaResult", result, allocator);
    ctx.reply.AddMember("jailDat", stages, allocator);
}

// ---- the shop ----

bool boughtBefore(Session& db, const Account& account, int64_t offer) {
    // Rows exist only for limited offers, as shopItemBuy records no others.
    return !db.query("SELECT 1 FROM shop_purchases WHERE account_id = $1 AND shop_item = $2", {account.rowId, offer}).empty();
}

void addShopList(CommandContext& ctx) {
    auto& allocator = ctx.allocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& offer : lotteryCatalog().shop) {
        // A limited offer disappears once this player has bought it.
        if (offer.limited && boughtBefore(ctx.db, ctx.account, offer.id)) continue;
        rapidjson::Value entry(rapidjson::kArrayType);
        entry.PushBack(offer.id, allocator);
        entry.PushBack(text(offer.name, allocator), allocator);
        entry.PushBack(text(offer.picture, allocator), allocator);
        entry.PushBack(offer.price, allocator);
        // True for offers that can be bought again.
        entry.PushBack(!offer.limited, allocator);
        list.PushBack(entry, allocator);
    }
    ctx.reply.AddMember("shopItems", list, allocator);
}

void shopItemList(CommandContext& ctx) {
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    addShopList(ctx);
}

// The limited offer is claimed first, then the keys are taken, then the item is given. A player
// who already bought it is therefore refused without paying.
void shopItemBuy(CommandContext& ctx) {
    const int64_t id = requireInteger(ctx.request, "itemId", 0, INT32_MAX);
    const ShopOffer* offer = lotteryCatalog().findOffer(id);
    if (!offer) throw CommandFailure("この商品は販売されていません。");
    if (offer->limited) {
        // The insert decides, so a limited offer sells once even to two requests at once.
        if (ctx.db.run("INSERT INTO shop_purchases (account_id, shop_item, count) VALUES ($1, $2, 1) "
                       "ON CONFLICT (account_id, shop_item) DO NOTHING",
                       {ctx.account.rowId, offer->id}) != 1) {
            throw CommandFailure("この商品は購入済みです。");
        }
    }
    spendKeys(ctx.db, ctx.account, offer->price);
    grantItem(ctx.db, ctx.account, offer->item, offer->amount);
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    ctx.reply.AddMember("itemBuy", offer->id, ctx.allocator());
    // Built after the purchase, so a limited offer just bought is already missing from the list.
    addShopList(ctx);
}

} // namespace

// The two listing commands and gachaData are registered for reading; gachaStart and shopItemBuy
// change the account and are not.
void registerLotteryCommands(CommandTable& table) {
    table.add("gachaData", {true, gachaData, Access::Read});
    table.add("gachaStart", {true, gachaStart});
    table.add("shopItemList", {true, shopItemList, Access::Read});
    table.add("shopItemBuy", {true, shopItemBuy});
}

} // namespace server
