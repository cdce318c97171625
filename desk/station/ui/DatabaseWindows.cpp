/*
 * Provides the dialogs for backing up the station's database and for restoring it from a copy,
 * plus the file chooser both use. Both fill their lists through fillCopies(), which takes time and
 * kind from the file names. The backup dialog writes a copy straight into the chosen folder. The
 * restore dialog works in two steps: choose() has a file staged and checked into m_copy, and
 * restore() hands that checked copy to m_restore after a confirmation. m_copy therefore decides
 * whether the restore button is enabled and whether done() has a staged file to remove.
 */
#include "DatabaseWindows.h"

#include "context/DeskContext.h"

#include "data/DataModule.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "widgets/StationButton.h"
#include "widgets/StationIcon.h"
#include "widgets/WindowGeometry.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace desk {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The kind is read from the name's prefix alone. A name with none of the three prefixes counts as
// a manual backup, so a new kind of copy needs its own test here or it will be listed as manual.
QString kindCaption(const QString& fileName)
{
    if (fileName.startsWith(QStringLiteral("MyData-daily-")))
        return QStringLiteral("每日备份");
    if (fileName.startsWith(QStringLiteral("MyData-before-restore-")))
        return QStringLiteral("恢复前另存");
    if (fileName.startsWith(QStringLiteral("MyData-before-import-")))
        return QStringLiteral("导入前另存");
    return QStringLiteral("手动备份");
}

// The station's copies in a folder, newest first, each as "time  kind  size".
void fillCopies(QListWidget* list, const QString& folder)
{
    // The list is rebuilt from nothing on each call, so it can be called again after a backup or a
    // change of folder. A folder that does not exist gives an empty list.
    list->clear();
    QList<std::pair<QDateTime, QFileInfo>> copies;
    for (const QFileInfo& info : QDir(folder).entryInfoList({ QStringLiteral("MyData-*.GRes") }, QDir::Files)) {
        // The time comes from the name, not from the file's own date, which copying to another
        // disk can change. A file that matches the pattern but yields no valid time is left out.
        const QDateTime at = CopyTimeFromName(info.fileName());
        if (at.isValid())
            copies.append({ at, info });
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, info] : copies) {
        // The size is rounded up to whole KB: 1 byte gives (1 + 1023) / 1024 = 1, 1025 bytes give
        // 2, and an empty file stays at 0. Time and kind are filled in first, then the size takes
        // the remaining place.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1    %2    %3 KB")
                .arg(at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), kindCaption(info.fileName()))
                .arg((info.size() + 1023) / 1024),
            list);
        // The full path travels with the row, because the visible text has no file name.
        // TfrmRestore reads it back when a row becomes current.
        item->setData(Qt::UserRole, info.absoluteFilePath());
        item->setToolTip(native(info.absoluteFilePath()));
    }
}

} // namespace

// Each choice differs in title, filter and kind of dialog. An empty result means nothing was
// chosen, and both browse() methods then leave the window as it was.
QString ChooseWithDialog(QWidget* /*parent*/, DatabaseChoice what, const QString& start)
{
    switch (what) {
    case DatabaseChoice::BackupFolder:
        return prompt().chooseFile({ QStringLiteral("选择备份文件夹"), start, {}, FileChoice::Folder });
    case DatabaseChoice::Backup:
        return prompt().chooseFile({ QStringLiteral("选择备份文件"), start,
            QStringLiteral("数据库备份 (*.GRes);;所有文件 (*)"), FileChoice::Open });
    case DatabaseChoice::OldDatabase:
        return prompt().chooseFile({ QStringLiteral("选择旧系统的数据库"), start,
            QStringLiteral("旧系统数据库 (*.GRes *.mdb);;所有文件 (*)"), FileChoice::Open });
    }
    // Reached only by a value outside the three cases; it counts as nothing chosen.
    return {};
}

// ---- 备份数据库 -------------------------------------------------------------

TfrmBackup::TfrmBackup(const DeskContext& context, const QString& folder, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TfrmBackup"));
    setWindowTitle(kCaption);
    setWindowIcon(StationIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The chooser is held as a callable so that another can take its place; browse() treats an
    // unset one as a cancelled choice.
    m_choose = [this](DatabaseChoice what, const QString& start) { return ChooseWithDialog(this, what, start); };

    auto* layout = new QVBoxLayout(this);
    auto* intro
        = new QLabel(QStringLiteral("把正在使用的数据库完整复制一份到所选文件夹。备份时门口机的刷卡记录照常接收，"
                                    "备份开始前已保存的记录都在备份里。文件名带有备份的日期和时间。"),
            this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("备份到："), this);
    m_folder = new QLineEdit(native(folder), this);
    m_folder->setObjectName(QStringLiteral("edtFolder"));
    m_folder->setAccessibleName(QStringLiteral("备份到"));
    m_folder->setToolTip(QStringLiteral("备份文件存放的文件夹；最好选另一块磁盘或U盘"));
    label->setBuddy(m_folder);
    auto* browse = MakeButton(
        QStringLiteral("btnBrowse"), QStringLiteral("选择文件夹…"), QStringLiteral("选择存放备份的文件夹"), this);
    row->addWidget(label);
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    layout->addLayout(row);

    auto* listLabel = new QLabel(QStringLiteral("该文件夹中已有的备份："), this);
    m_copies = new QListWidget(this);
    m_copies->setObjectName(QStringLiteral("lstCopies"));
    m_copies->setAccessibleName(QStringLiteral("已有的备份"));
    listLabel->setBuddy(m_copies);
    layout->addWidget(listLabel);
    layout->addWidget(m_copies, 1);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblState"));
    m_state->setWordWrap(true);
    layout->addWidget(m_state);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* start = MakeButton(QStringLiteral("btnBackup"), QStringLiteral("开始备份"),
        QStringLiteral("立即把数据库复制到上面的文件夹"), this);
    auto* close = MakeButton(QStringLiteral("btnClose"), QStringLiteral("关闭"), QStringLiteral("关闭本窗口"), this);
    buttons->addWidget(start);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &TfrmBackup::browse);
    connect(start, &QPushButton::clicked, this, &TfrmBackup::backup);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // This signal comes when Enter is pressed or the focus leaves the box, so the disk is not read
    // for each letter typed. It does not fire on setText(), which is why browse() lists the copies
    // itself.
    connect(m_folder, &QLineEdit::editingFinished, this, &TfrmBackup::listCopies);

    // Without a parent the dialog itself serves to find the available area. The saved geometry is
    // restored after this default size, so that the default does not overwrite it.
    resize(FitClientSize(QSize(620, 420), QSize(480, 320), AvailableArea(parent ? parent : this)));
    RestoreWindowGeometry(this);
    listCopies();
    start->setFocus(Qt::OtherFocusReason);
}

TfrmBackup::~TfrmBackup() = default;

QString TfrmBackup::folder() const
{
    // The box shows native separators, while the callers get Qt's forward slashes and no stray
    // blanks at the ends.
    return QDir::fromNativeSeparators(m_folder->text().trimmed());
}

void TfrmBackup::browse()
{
    const QString chosen = m_choose ? m_choose(DatabaseChoice::BackupFolder, folder()) : QString();
    if (chosen.isEmpty())
        return;
    m_folder->setText(native(chosen));
    listCopies();
}

void TfrmBackup::listCopies()
{
    fillCopies(m_copies, folder());
}

void TfrmBackup::backup()
{
    // Cleared first, so that after a failed attempt m_lastCopy is empty and does not still name an
    // earlier backup.
    m_lastCopy.clear();
    setCursor(Qt::WaitCursor);
    // The call returns when the backup has succeeded or failed, hence the wait cursor around it.
    // The time is taken from the context's clock, not from the system directly.
    const BackupResult result = BackupDatabase(m_context.data, folder(), CopyKind::Manual, m_context.clock().now());
    unsetCursor();
    m_state->setText(BackupMessage(result));
    m_state->setStyleSheet(result.ok ? QString() : QStringLiteral("color: #b00000;"));
    if (result.ok) {
        m_lastCopy = result.path;
        m_context.operationLog.Write(QStringLiteral("备份数据库: ") + native(result.path));
        // The list is refreshed before the message opens, so the new copy is already there behind
        // it. After a failure it is left alone and the reason stays in the red state line.
        listCopies();
        m_context.prompt().information(BackupMessage(result));
    } else {
        m_context.operationLog.Write(QStringLiteral("备份数据库失败: ") + result.error);
        m_context.prompt().warning(BackupMessage(result), PromptButtons::Ok);
    }
}

void TfrmBackup::done(int result)
{
    // Accepting, rejecting and closing a QDialog all pass through done(), so saving here covers
    // each way out of the window.
    SaveWindowGeometry(this);
    QDialog::done(result);
}

// ---- 恢复数据库 -------------------------------------------------------------

TfrmRestore::TfrmRestore(const DeskContext& context, const QString& saveFolder, const QString& staged, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_saveFolder(saveFolder)
    , m_staged(staged)
{
    setObjectName(QStringLiteral("TfrmRestore"));
    setWindowTitle(kCaption);
    setWindowIcon(StationIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_choose = [this](DatabaseChoice what, const QString& start) { return ChooseWithDialog(this, what, start); };

    auto* layout = new QVBoxLayout(this);
    auto* intro
        = new QLabel(QStringLiteral("用一份备份替换正在使用的数据库。替换之前，当前数据库会先另存到 save 文件夹；"
                                    "替换之后需要重新登录。"),
            this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* listLabel = new QLabel(QStringLiteral("save 文件夹中的备份（最新的在前）："), this);
    m_copies = new QListWidget(this);
    m_copies->setObjectName(QStringLiteral("lstCopies"));
    m_copies->setAccessibleName(QStringLiteral("save 文件夹中的备份"));
    listLabel->setBuddy(m_copies);
    layout->addWidget(listLabel);
    layout->addWidget(m_copies, 1);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("备份文件："), this);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtFile"));
    // The path cannot be typed, since a name changed by hand would no longer belong to the copy in
    // m_copy. It changes through choose(), which checks the file as well.
    m_file->setReadOnly(true);
    m_file->setAccessibleName(QStringLiteral("备份文件"));
    label->setBuddy(m_file);
    auto* browse = MakeButton(QStringLiteral("btnBrowse"), QStringLiteral("选择其他文件…"),
        QStringLiteral("选择别处（例如U盘上）的备份文件"), this);
    row->addWidget(label);
    row->addWidget(m_file, 1);
    row->addWidget(browse);
    layout->addLayout(row);

    // The row order is fixed: choose() writes time, cards, residents, swipes and operators to rows
    // 0 to 4 by number. A row added here needs a change there and in the height below.
    m_info = new QTableWidget(5, 1, this);
    m_info->setObjectName(QStringLiteral("tblInfo"));
    m_info->setAccessibleName(QStringLiteral("备份的内容"));
    m_info->setHorizontalHeaderLabels({ QStringLiteral("所选备份") });
    m_info->setVerticalHeaderLabels({ QStringLiteral("备份时间"), QStringLiteral("卡片"), QStringLiteral("住户"),
        QStringLiteral("刷卡记录"), QStringLiteral("操作员") });
    m_info->horizontalHeader()->setStretchLastSection(true);
    m_info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_info->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Five rows in full, with room for the header and the frame.
    m_info->setFixedHeight(m_info->verticalHeader()->defaultSectionSize() * 5
        + m_info->horizontalHeader()->sizeHint().height() + 2 * m_info->frameWidth() + 8);
    layout->addWidget(m_info);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_restoreButton = MakeButton(QStringLiteral("btnRestore"), QStringLiteral("恢复"),
        QStringLiteral("用所选备份替换当前数据库（会先询问）"), this);
    // Stays off until choose() has a copy that passed its check.
    m_restoreButton->setEnabled(false);
    auto* close
        = MakeButton(QStringLiteral("btnClose"), QStringLiteral("关闭"), QStringLiteral("不恢复，关闭本窗口"), this);
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &TfrmRestore::browse);
    // The current item is null when the list loses its selection, for instance on being cleared;
    // the file already chosen is then kept.
    connect(m_copies, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            choose(item->data(Qt::UserRole).toString());
    });
    connect(m_restoreButton, &QPushButton::clicked, this, &TfrmRestore::restore);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    resize(FitClientSize(QSize(620, 520), QSize(480, 420), AvailableArea(parent ? parent : this)));
    RestoreWindowGeometry(this);
    // The newest copy is shown at once, checked, with its date and counts.
    {
        // Signals are held back while the list fills, so that no row is staged on the way. The
        // block ends before the selection below, whose signal has to get through to choose().
        const QSignalBlocker quiet(m_copies);
        fillCopies(m_copies, m_saveFolder);
    }
    // Selecting the row runs choose() from inside the constructor, so the file box, the info table
    // and the restore button must exist by now. With no copies in the folder nothing is chosen and
    // the restore button stays off.
    if (m_copies->count() > 0)
        m_copies->setCurrentRow(0);
    m_copies->setFocus(Qt::OtherFocusReason);
}

TfrmRestore::~TfrmRestore() = default;

QString TfrmRestore::chosenFile() const
{
    // Names the file the operator picked, not its staged copy. It is reset together with m_copy
    // once a restore has been attempted.
    return m_copy.source;
}

void TfrmRestore::browse()
{
    // A file picked here goes the same way as one from the list. The list's current row is not
    // changed, so the file box is what tells which file counts.
    const QString chosen = m_choose ? m_choose(DatabaseChoice::Backup, m_saveFolder) : QString();
    if (!chosen.isEmpty())
        choose(chosen);
}

// The chosen file is checked at once (a copy of it, beside the database):
// the operator sees its date and counts before deciding.
void TfrmRestore::choose(const QString& file)
{
    m_file->setText(native(file));
    m_file->setToolTip(native(file));
    setCursor(Qt::WaitCursor);
    // Each choice is staged under the same path, m_staged, and its result replaces the previous
    // one. What is restored later is this checked copy, so the source, perhaps on a USB stick, may
    // be gone by then.
    m_copy = StageCopy(file, m_staged, m_context.data.filePath());
    unsetCursor();
    m_restoreButton->setEnabled(m_copy.ok);
    // The table owns its items and deletes the old one when a cell is set again, so choosing
    // several files in turn does not pile them up. After a failed check the text is red.
    const auto put = [this](int row, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        if (!m_copy.ok)
            item->setForeground(QColor(0xb0, 0, 0));
        m_info->setItem(row, 0, item);
    };
    if (!m_copy.ok) {
        put(0, m_copy.error);
        // The other four rows are blanked, or the counts of the file chosen before would stand
        // beside this one's error.
        for (int row = 1; row < 5; ++row)
            put(row, QString());
        m_context.prompt().warning(
            QStringLiteral("不能用这个文件恢复：%1\n当前数据库未作任何改动。").arg(m_copy.error), PromptButtons::Ok);
        return;
    }
    put(0, m_copy.takenAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    put(1, QStringLiteral("%1 张").arg(m_copy.counts.cards));
    put(2, QStringLiteral("%1 条").arg(m_copy.counts.residents));
    put(3, QStringLiteral("%1 条").arg(m_copy.counts.swipes));
    put(4, QStringLiteral("%1 人").arg(m_copy.counts.operators));
}

void TfrmRestore::restore()
{
    // The staged file is looked for again because time has passed since it was checked, and it may
    // have been removed in between.
    if (!m_copy.ok || !QFileInfo::exists(m_copy.staged))
        return;
    if (!m_context.prompt().confirm(RestoreQuestion(m_copy), PromptIcon::Warning))
        return;
    // The replacement itself is done by m_restore, which gets the checked copy and tells whether
    // it went in. An unset one counts as not restored.
    const bool restored = m_restore && m_restore(m_copy);
    // The swap used the checked copy up, whether it went in or not.
    m_copy = {};
    // After a failed restore the window stays open, but the button is off until choose() has
    // checked a copy again. After a successful one accept() closes the window and its result tells
    // the caller.
    m_restoreButton->setEnabled(false);
    if (restored)
        accept();
}

void TfrmRestore::done(int result)
{
    // A checked copy nobody swapped in is not left beside the database.
    if (m_copy.ok)
        RemoveDatabaseFiles(m_copy.staged);
    // This runs for closing without a restore and for closing after one. In the second case m_copy
    // was already reset by restore(), so nothing is removed.
    SaveWindowGeometry(this);
    QDialog::done(result);
}

} // namespace desk
