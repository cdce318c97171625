#include "CardRegister.h"

#include "CardDoorState.h"
#include "Cards.h"
#include "data/DataModule.h"
#include "data/RowCondition.h"
#include "shell/LogFile.h"

namespace desk {

namespace {

const QString kColumns
    = QStringLiteral("idx, DongHao, DanYuanHao, FangHao, CardID, XinMing, GuanXi, DianHua, BeiZhu, ExpDate");

QString text(const SqlRows& rows, qsizetype i, const char* column)
{
    const QVariant v = rows.value(i, QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

QList<CardRow> cardRows(const SqlRows& rows)
{
    QList<CardRow> out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        CardRow r;
        r.idx = rows.value(i, QStringLiteral("idx")).toInt();
        r.DongHao = rows.value(i, QStringLiteral("DongHao")).toInt();
        r.DanYuanHao = rows.value(i, QStringLiteral("DanYuanHao")).toInt();
        r.FangHao = rows.value(i, QStringLiteral("FangHao")).toInt();
        r.CardID = text(rows, i, "CardID");
        r.XinMing = text(rows, i, "XinMing");
        r.GuanXi = text(rows, i, "GuanXi");
        r.DianHua = text(rows, i, "DianHua");
        r.BeiZhu = text(rows, i, "BeiZhu");
        r.ExpDate = CardExpiry(rows.value(i, QStringLiteral("ExpDate")));
        out.append(r);
    }
    return out;
}

// The search panel's conditions, in their order; the message of the first
// number typed wrong.
struct Conditions {
    QString where;
    SqlParams params;
    QString error;
};

QString likePattern(const QString& text)
{
    // The typed text is matched as it is: its own % and _ are no wildcards.
    QString escaped = text;
    escaped.replace(QLatin1Char('!'), QStringLiteral("!!"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("!%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Conditions conditions(const CardSearch& s)
{
    Conditions c;
    QStringList parts;
    const auto number = [&](const std::optional<QString>& box, const char* column, const char* message) {
        if (!box || !c.error.isEmpty())
            return;
        bool ok = false;
        const int value = box->toInt(&ok);
        if (!ok) {
            c.error = QString::fromUtf8(message);
            return;
        }
        const QString name = QLatin1String(column);
        parts.append(name + QStringLiteral(" = :") + name);
        c.params.append({ name, value });
    };
    const auto contains = [&](const std::optional<QString>& box, const char* column) {
        if (!box || box->isEmpty())
            return;
        const QString name = QLatin1String(column);
        parts.append(name + QStringLiteral(" like :") + name + QStringLiteral(" escape '!'"));
        c.params.append({ name, likePattern(*box) });
    };
    number(s.DongHao, "DongHao", "栋号条件输入错误,操作终止");
    number(s.DanYuanHao, "DanYuanHao", "单元号条件输入错误,操作终止");
    number(s.FangHao, "FangHao", "房号条件输入错误,操作终止");
    contains(s.CardID, "CardID");
    contains(s.XinMing, "XinMing");
    contains(s.DianHua, "DianHua");
    if (!parts.isEmpty())
        c.where = QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    return c;
}

struct Validated {
    QString error;
    int DongHao = 0;
    int DanYuanHao = 0;
    int FangHao = 0;
    QString CardID;
};

Validated validate(const CardEntry& e)
{
    Validated v;
    bool ok = false;
    v.FangHao = e.FangHao.toInt(&ok);
    if (!ok) {
        v.error = kBadRoomText;
        return v;
    }
    v.DongHao = e.DongHao.toInt(&ok);
    if (!ok) {
        v.error = kBadBuildingText;
        return v;
    }
    v.DanYuanHao = e.DanYuanHao.toInt(&ok);
    if (!ok) {
        v.error = kBadUnitText;
        return v;
    }
    const auto card = CardNumber::parse(e.CardID);
    if (!card) {
        v.error = kBadCardText;
        return v;
    }
    v.CardID = card->text();
    return v;
}

// Rows other than `exceptIdx` that hold the number; a failed look-up counts
// as taken.
bool cardTaken(TDataModule1& db, const QString& cardId, int exceptIdx)
{
    const SqlRows rows = db.Query(QStringLiteral("select top 1 idx from ZhuHuCard where CardID = :CardID and idx <> "
                                                 ":idx"),
        { { QStringLiteral("CardID"), cardId }, { QStringLiteral("idx"), exceptIdx } });
    return !rows.ok || !rows.isEmpty();
}

// The stored row as read now: the values the row condition of the write
// compares (raw, nulls kept) and the row as the windows show it.
struct Stored {
    SqlRows raw;
    CardRow row;
};

std::optional<Stored> storedRow(TDataModule1& db, int idx)
{
    Stored s;
    s.raw = db.Query(QStringLiteral("select ") + kColumns + QStringLiteral(" from ZhuHuCard where idx = :idx"),
        { { QStringLiteral("idx"), idx } });
    const QList<CardRow> rows = cardRows(s.raw);
    if (rows.isEmpty())
        return std::nullopt;
    s.row = rows.first();
    return s;
}

bool sameRow(const CardRow& a, const CardRow& b)
{
    return a.idx == b.idx && a.DongHao == b.DongHao && a.DanYuanHao == b.DanYuanHao && a.FangHao == b.FangHao
        && a.CardID == b.CardID && a.XinMing == b.XinMing && a.GuanXi == b.GuanXi && a.DianHua == b.DianHua
        && a.BeiZhu == b.BeiZhu && a.ExpDate == b.ExpDate;
}

// Every stored column but the key.
RowCondition unchanged(const Stored& s)
{
    return RowCondition(s.raw, 0, kColumns.split(QStringLiteral(", ")).mid(1));
}

CardRegisterResult changedElsewhere()
{
    return { false, kRecordChangedText, 0, true };
}

CardRegisterResult writeFailed(TDataModule1& db, const QString& statement)
{
    if (const TssnRWLogFile* log = db.operationLog()) {
        log->Write(kWriteErrorText);
        log->Write(statement);
    }
    return { false, kWriteErrorText };
}

} // namespace

CardSearchResult SearchCards(TDataModule1& db, const CardSearch& search)
{
    CardSearchResult result;
    const Conditions c = conditions(search);
    if (!c.error.isEmpty()) {
        result.message = c.error;
        return result;
    }
    const SqlRows rows = db.Query(QStringLiteral("select ") + kColumns + QStringLiteral(" from ZhuHuCard") + c.where
            + QStringLiteral(" order by idx desc"),
        c.params);
    result.ok = rows.ok;
    if (!rows.ok)
        result.message = rows.error;
    result.rows = cardRows(rows);
    return result;
}

std::optional<CardRow> CardRowByIdx(TDataModule1& db, int idx)
{
    const SqlRows rows
        = db.Query(QStringLiteral("select ") + kColumns + QStringLiteral(" from ZhuHuCard where idx = :idx"),
            { { QStringLiteral("idx"), idx } });
    const QList<CardRow> found = cardRows(rows);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

namespace {
CardRegisterResult addLocked(TDataModule1& db, const CardEntry& entry, const Validated& v, bool addResident);
} // namespace

CardRegisterResult AddCard(TDataModule1& db, const CardEntry& entry, bool addResident)
{
    const Validated v = validate(entry);
    if (!v.error.isEmpty())
        return { false, v.error };
    // The look-up for the number and the insert are one step: a card another
    // station adds at the same moment is refused as already registered.
    CardRegisterResult result;
    const bool committed = WithTableLocked(db, QStringLiteral("ZhuHuCard"), [&] {
        result = addLocked(db, entry, v, addResident);
        return result.ok;
    });
    if (result.ok && !committed)
        return writeFailed(db, QStringLiteral("COMMIT"));
    return result;
}

namespace {

CardRegisterResult addLocked(TDataModule1& db, const CardEntry& entry, const Validated& v, bool addResident)
{
    if (cardTaken(db, v.CardID, -1))
        return { false, kCardTakenText };

    const SqlParams flat = { { QStringLiteral("DongHao"), v.DongHao }, { QStringLiteral("DanYuanHao"), v.DanYuanHao },
        { QStringLiteral("FangHao"), v.FangHao } };
    if (addResident) {
        const SqlRows residents = db.Query(QStringLiteral("select top 1 Idx from ZhuHuXinXi where DongHao = :DongHao "
                                                          "and DanYuanHao = :DanYuanHao and FangHao = :FangHao"),
            flat);
        if (residents.ok && residents.isEmpty()) {
            const QString insert = QStringLiteral("insert into ZhuHuXinXi (DongHao, DanYuanHao, FangHao, XinMing, "
                                                  "YiDongDianHua) values (:DongHao, :DanYuanHao, :FangHao, "
                                                  ":XinMing, :YiDongDianHua)");
            SqlParams params = flat;
            params.append({ QStringLiteral("XinMing"), entry.XinMing });
            params.append({ QStringLiteral("YiDongDianHua"), entry.DianHua });
            if (!db.Exec(insert, params))
                return writeFailed(db, insert);
        }
    }

    const QString insert = QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, "
                                          "GuanXi, DianHua, BeiZhu, ExpDate) values (:DongHao, :DanYuanHao, "
                                          ":FangHao, :CardID, :XinMing, :GuanXi, :DianHua, :BeiZhu, :ExpDate)");
    SqlParams params = flat;
    params.append({ QStringLiteral("CardID"), v.CardID });
    params.append({ QStringLiteral("XinMing"), entry.XinMing });
    params.append({ QStringLiteral("GuanXi"), entry.GuanXi.value_or(QStringLiteral("")) });
    params.append({ QStringLiteral("DianHua"), entry.DianHua });
    params.append({ QStringLiteral("BeiZhu"), entry.BeiZhu });
    params.append({ QStringLiteral("ExpDate"), entry.ExpDate ? QVariant(*entry.ExpDate) : QVariant() });
    if (!db.Exec(insert, params))
        return writeFailed(db, insert);
    const SqlRows added = db.Query(QStringLiteral("select max(idx) as idx from ZhuHuCard where CardID = :CardID"),
        { { QStringLiteral("CardID"), v.CardID } });
    return { true, {}, added.ok && !added.isEmpty() ? added.value(0, QStringLiteral("idx")).toInt() : 0 };
}

} // namespace

CardRegisterResult EditCard(TDataModule1& db, int idx, const CardEntry& entry, const CardRow* loaded)
{
    const std::optional<Stored> stored = storedRow(db, idx);
    if (!stored)
        return loaded ? changedElsewhere() : CardRegisterResult { false, {} };
    if (loaded && !sameRow(stored->row, *loaded))
        return changedElsewhere();
    const Validated v = validate(entry);
    if (!v.error.isEmpty())
        return { false, v.error };

    SqlParams params = { { QStringLiteral("DongHao"), v.DongHao }, { QStringLiteral("DanYuanHao"), v.DanYuanHao },
        { QStringLiteral("FangHao"), v.FangHao }, { QStringLiteral("CardID"), v.CardID },
        { QStringLiteral("XinMing"), entry.XinMing }, { QStringLiteral("DianHua"), entry.DianHua },
        { QStringLiteral("BeiZhu"), entry.BeiZhu },
        { QStringLiteral("ExpDate"), entry.ExpDate ? QVariant(*entry.ExpDate) : QVariant() },
        { QStringLiteral("idx"), idx } };
    QString relation;
    if (entry.GuanXi) {
        relation = QStringLiteral(", GuanXi = :GuanXi");
        params.append({ QStringLiteral("GuanXi"), *entry.GuanXi });
    }
    const RowCondition same = unchanged(*stored);
    const QString update = QStringLiteral("update ZhuHuCard set DongHao = :DongHao, DanYuanHao = :DanYuanHao, "
                                          "FangHao = :FangHao, CardID = :CardID, XinMing = :XinMing, DianHua = "
                                          ":DianHua, BeiZhu = :BeiZhu, ExpDate = :ExpDate")
        + relation + QStringLiteral(" where idx = :idx") + same.sql();
    // A new number is checked and written in one step, so another station
    // cannot take it in between.
    CardRegisterResult result;
    const bool committed = WithTableLocked(db, QStringLiteral("ZhuHuCard"), [&] {
        if (v.CardID != stored->row.CardID) {
            if (HasCardDoors(db, stored->row.CardID)) {
                result = { false, kCardAuthorisedText };
                return false;
            }
            if (cardTaken(db, v.CardID, idx)) {
                result = { false, kCardTakenText };
                return false;
            }
        }
        QString error;
        switch (WriteRow(db, update, same.with(params), &error)) {
        case RowWrite::Written:
            result = { true, {}, idx };
            return true;
        case RowWrite::Changed:
            result = changedElsewhere();
            return false;
        case RowWrite::Failed:
            break;
        }
        result = writeFailed(db, update);
        return false;
    });
    if (result.ok && !committed)
        return writeFailed(db, update);
    return result;
}

CardRegisterResult DeleteCard(TDataModule1& db, int idx, const CardRow* loaded)
{
    const std::optional<Stored> stored = storedRow(db, idx);
    if (!stored)
        return loaded ? changedElsewhere() : CardRegisterResult { false, {} };
    if (loaded && !sameRow(stored->row, *loaded))
        return changedElsewhere();
    if (HasCardDoors(db, stored->row.CardID))
        return { false, kCardAuthorisedText };
    const RowCondition same = unchanged(*stored);
    switch (WriteRow(db, QStringLiteral("delete from ZhuHuCard where idx = :idx") + same.sql(),
        same.with({ { QStringLiteral("idx"), idx } }))) {
    case RowWrite::Written:
        return { true, {}, idx };
    case RowWrite::Changed:
        return changedElsewhere();
    case RowWrite::Failed:
        break;
    }
    return { false, {} };
}

CardRegisterResult DeleteSearchedCards(TDataModule1& db, const CardSearch& search, const QString& confirmation)
{
    if (confirmation != QStringLiteral("yes"))
        return { false, kConfirmCodeText };
    const CardSearchResult found = SearchCards(db, search);
    if (!found.ok)
        return { false, found.message };
    for (const CardRow& row : found.rows) {
        if (HasCardDoors(db, row.CardID))
            return { false, kCardAuthorisedText };
    }
    if (found.rows.isEmpty())
        return { true, {} };
    const Conditions c = conditions(search);
    if (!db.ExecSql(QStringLiteral("delete from ZhuHuCard") + c.where, c.params))
        return { false, {} };
    return { true, {} };
}

QStringList ListNonCanonicalCards(TDataModule1& db, const TssnRWLogFile* operationLog)
{
    QStringList lines;
    const auto scan = [&](const QString& statement, const auto& describe) {
        const SqlRows rows = db.Query(statement);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString card = text(rows, i, "CardID");
            if (!CardNumber::isCanonical(card))
                lines.append(describe(rows, i, card));
        }
    };
    scan(QStringLiteral("select idx, CardID, XinMing from ZhuHuCard order by idx"),
        [](const SqlRows& rows, qsizetype i, const QString& card) {
            return QStringLiteral("卡号格式不符(应为10位数字)：登记卡 idx=%1，卡号“%2”，持卡人 %3")
                .arg(rows.value(i, QStringLiteral("idx")).toString(), card, text(rows, i, "XinMing"));
        });
    scan(QStringLiteral("select CardID, DongHao, DanYuanHao from CardidNDoor order by CardID, DongHao, DanYuanHao"),
        [](const SqlRows& rows, qsizetype i, const QString& card) {
            return QStringLiteral("卡号格式不符(应为10位数字)：授权记录 卡号“%1”，栋号:%2, 单元:%3")
                .arg(card, rows.value(i, QStringLiteral("DongHao")).toString(),
                    rows.value(i, QStringLiteral("DanYuanHao")).toString());
        });
    if (operationLog) {
        for (const QString& line : std::as_const(lines))
            operationLog->Write(line);
    }
    return lines;
}

} // namespace desk
