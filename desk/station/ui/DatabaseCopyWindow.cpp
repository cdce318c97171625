/*
 * Runs a whole-database copy between the station's file and a PostgreSQL server from one dialog,
 * in either direction. start() checks the inputs, turns them into a source and a target end, and
 * waits in CopyDatabase until the report comes back. During that call progress() moves the bar and
 * lets the event loop run, so the stop button can set m_stopAsked, which progress() hands back as
 * its return value. m_report then feeds the table, the state line, the log and the clipboard. The
 * direction is fixed at construction and decides the labels, the editable inputs and the checks on
 * the local file.
 */
#include "DatabaseCopyWindow.h"

#include "context/DeskContext.h"
#include "data/PgLink.h"
#include "operators/Password.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "widgets/StationButton.h"
#include "widgets/WindowGeometry.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desk {

using namespace Qt::StringLiterals;

namespace {

QLineEdit* makeEdit(const QString& name, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// `server` is copied whole into m_suggested because the boxes show just five of its fields;
// server() starts from that copy so that the rest is not lost.
TfrmCopyDatabase::TfrmCopyDatabase(const DeskContext& context, CopyDirection direction, const QString& file,
    const QString& liveFile, const DatabaseOptions& server, QWidget* parent)
    : WorkDialog(parent)
    , m_context(context)
    , m_direction(direction)
    , m_localFile(file)
    , m_liveFile(liveFile)
    , m_suggested(server)
{
    const bool toServer = direction == CopyDirection::ToServer;
    setObjectName(u"TfrmCopyDatabase"_s);
    setWindowTitle(toServer ? kToServerCaption : kFromServerCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    auto* purpose
        = new QLabel(toServer ? u"把本站数据库文件的全部数据复制到数据库服务器上一个空的数据库。复制期间本站照常工作，"
                                u"之后到达的刷卡记录不在复制之中。"_s
                              : u"把数据库服务器上的全部数据复制到一个新的本地数据库文件。服务器上的数据不会改动。"_s,
            this);
    purpose->setObjectName(u"lblPurpose"_s);
    purpose->setWordWrap(true);
    layout->addWidget(purpose);

    auto* address = new QGroupBox(u"数据库服务器"_s, this);
    auto* form = new QFormLayout(address);
    m_host = makeEdit(u"edtHost"_s, server.host, address);
    m_port = new QSpinBox(address);
    m_port->setObjectName(u"spnPort"_s);
    // The range has to come before the value, since QSpinBox clamps what it is given. Under its
    // default maximum of 99, a port of 5432 would be cut down to 99.
    m_port->setRange(1, 65535);
    m_port->setValue(server.port);
    m_database = makeEdit(u"edtDatabase"_s, server.name, address);
    m_user = makeEdit(u"edtUser"_s, server.user, address);
    m_passwordFile = makeEdit(u"edtPasswordFile"_s, server.passwordFile, address);
    m_passwordFile->setToolTip(u"存放口令的文件（每行“主机:端口:数据库:用户:口令”），只能由本用户读写；"
                               u"不填时使用本用户的 ~/.pgpass。口令本身不在这里输入，也不会显示或记入日志。"_s);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_passwordFile, 1);
    QPushButton* browsePassword = MakeButton(u"btnPasswordFile"_s, u"…"_s, u"选择口令文件"_s, address);
    connect(browsePassword, &QPushButton::clicked, this, &TfrmCopyDatabase::choosePasswordFile);
    passwordRow->addWidget(browsePassword);
    // The label's buddy is the edit itself even when a whole row layout goes into the form. The
    // password row therefore jumps to its text box on Alt+W, not to the browse button beside it.
    const auto addRow = [form](const QString& caption, QWidget* field, QLayout* row = nullptr) {
        auto* label = new QLabel(caption, field->parentWidget());
        label->setBuddy(field);
        if (row)
            form->addRow(label, row);
        else
            form->addRow(label, field);
    };
    addRow(u"主机(&H)："_s, m_host);
    addRow(u"端口(&P)："_s, m_port);
    addRow(u"数据库(&D)："_s, m_database);
    addRow(u"用户(&U)："_s, m_user);
    addRow(u"口令文件(&W)："_s, m_passwordFile, passwordRow);
    layout->addWidget(address);
    // These are the widgets setRunning() disables during a copy. An input added to the window
    // belongs in this list too, or it could be changed while the copy is under way.
    m_inputs = { m_host, m_port, m_database, m_user, m_passwordFile, browsePassword };

    auto* local = new QGroupBox(toServer ? u"复制来源：本站数据库文件"_s : u"写入的新文件"_s, this);
    auto* localRow = new QHBoxLayout(local);
    m_file = makeEdit(u"edtFile"_s, QDir::toNativeSeparators(file), local);
    m_file->setAccessibleName(local->title());
    localRow->addWidget(m_file, 1);
    if (toServer) {
        // Towards the server the source is fixed to the file passed in, so the box just shows it
        // and needs neither a browse button nor a place in m_inputs.
        m_file->setReadOnly(true);
    } else {
        QPushButton* browse = MakeButton(u"btnFile"_s, u"…"_s, u"选择要写入的数据库文件"_s, local);
        connect(browse, &QPushButton::clicked, this, &TfrmCopyDatabase::chooseFile);
        localRow->addWidget(browse);
        m_inputs << m_file << browse;
    }
    layout->addWidget(local);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"prgCopy"_s);
    // The bar counts in thousandths, the same scale progress() computes, so it moves ten times for
    // each percent shown in its text.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setFormat(u"%p%"_s);
    layout->addWidget(m_progress);
    m_state = new QLabel(u"填好服务器地址后按“开始复制”。"_s, this);
    m_state->setObjectName(u"lblState"_s);
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_state);

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(u"grdReport"_s);
    // Column 1 is the source side and column 2 the target side in both directions; the captions
    // swap with the direction, so showReport() can fill the cells without asking which way the
    // copy went.
    m_grid->setHorizontalHeaderLabels({ u"数据表"_s, toServer ? u"本站文件行数"_s : u"服务器行数"_s,
        toServer ? u"服务器行数"_s : u"新文件行数"_s, u"结果"_s });
    m_grid->setAccessibleName(u"各数据表的行数"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->setVisible(false);
    // Every table of the station on one screen, without scrolling.
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 150);
    m_grid->setColumnWidth(1, 110);
    m_grid->setColumnWidth(2, 110);
    // Room for thirteen row heights plus a margin: with a font height of 16 this is (16 + 8) * 13
    // + 8 = 320 pixels. The 8 added to the font height must match the section size set above.
    m_grid->setMinimumHeight((fontMetrics().height() + 8) * 13 + 8);
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    m_copyReport = MakeButton(u"btnCopyReport"_s, u"复制报告"_s, u"把各表的行数和结果复制到剪贴板"_s, this);
    m_copyReport->setEnabled(false);
    // The text is built from m_report at the moment of the click, so it belongs to the latest
    // copy.
    connect(m_copyReport, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_report.text()); });
    buttons->addWidget(m_copyReport);
    buttons->addStretch(1);
    m_start = MakeButton(u"btnStart"_s, u"开始复制"_s,
        toServer ? u"目标数据库必须是空的；复制不完整时服务器上不留下任何数据"_s
                 : u"先写入临时文件，全部复制并核对行数之后才改为所选文件名"_s,
        this);
    connect(m_start, &QPushButton::clicked, this, &TfrmCopyDatabase::start);
    m_stop = MakeButton(u"btnStop"_s, u"停止"_s, u"停止复制，目标不留下任何改动"_s, this);
    m_stop->setEnabled(false);
    // Nothing is interrupted here. The flag waits until progress() next returns, which is where
    // the running copy learns of it.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_stopAsked = true; });
    m_close = MakeButton(u"btnClose"_s, u"关闭"_s, QString(), this);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    resize(FitClientSize(QSize(620, 660), QSize(520, 560), AvailableArea(parent)));
    setMinimumSize(520, 560);
    RestoreWindowGeometry(this);
    m_host->setFocus(Qt::OtherFocusReason);
}

TfrmCopyDatabase::~TfrmCopyDatabase() = default;

DatabaseOptions TfrmCopyDatabase::server() const
{
    // Fields without a box keep the values the window was opened with. The engine is forced to
    // PostgreSQL, and an error carried by the suggested options is cleared because it says nothing
    // about the address now typed.
    DatabaseOptions o = m_suggested;
    o.engine = DatabaseOptions::Engine::PostgreSQL;
    o.error.clear();
    o.host = m_host->text().trimmed();
    o.port = m_port->value();
    o.name = m_database->text().trimmed();
    o.user = m_user->text().trimmed();
    o.passwordFile = m_passwordFile->text().trimmed();
    return o;
}

void TfrmCopyDatabase::chooseFile()
{
    FileRequest request;
    request.title = u"写入的数据库文件"_s;
    request.suggested = m_file->text();
    request.filter = u"数据库文件 (*.GRes)"_s;
    request.kind = FileChoice::Save;
    // The window asks itself, and keeps the old file aside.
    request.dialogAsksBeforeReplacing = false;
    const QString chosen = m_context.prompt().chooseFile(request);
    if (!chosen.isEmpty())
        m_file->setText(QDir::toNativeSeparators(chosen));
}

void TfrmCopyDatabase::choosePasswordFile()
{
    FileRequest request;
    request.title = u"口令文件"_s;
    // With no file named yet the dialog opens in the user's home folder, otherwise at the current
    // entry.
    request.suggested = m_passwordFile->text().isEmpty() ? QDir::homePath() : m_passwordFile->text();
    request.kind = FileChoice::Open;
    const QString chosen = m_context.prompt().chooseFile(request);
    if (!chosen.isEmpty())
        m_passwordFile->setText(chosen);
}

void TfrmCopyDatabase::setRunning(bool running)
{
    // m_busy is what busy() reports and what start() checks, so it changes together with the
    // widgets. Stop is the one button enabled while the others are disabled.
    m_busy = running;
    for (QWidget* w : std::as_const(m_inputs))
        w->setEnabled(!running);
    m_start->setEnabled(!running);
    m_close->setEnabled(!running);
    // This reads m_report, so start() must store the new report before it calls setRunning(false).
    // A run that ended before any table was listed leaves the button disabled.
    m_copyReport->setEnabled(!running && !m_report.tables.isEmpty());
    m_stop->setEnabled(running);
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool TfrmCopyDatabase::progress(qint64 done, qint64 total, const QString& table)
{
    // 500 of 2000 rows gives 500 * 1000 / 2000 = 250, shown as 25%. A total of zero, as for an
    // empty database, would divide by zero and is shown as 0 instead.
    m_progress->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    m_state->setText(table.isEmpty() ? u"正在复制……"_s
                                     : u"正在复制数据表 %1：共 %2 行，已复制 %3 行"_s.arg(table).arg(total).arg(done));
    // The stop button and the window stay live while the copy runs.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // False once a stop was asked for. The flag is read after the events were handled, so a click
    // taken in during this very call already counts.
    return !m_stopAsked;
}

void TfrmCopyDatabase::start()
{
    // progress() lets events run in the middle of a copy, and start() is public, so a second call
    // can arrive before the first has returned.
    if (m_busy)
        return;
    const DatabaseOptions o = server();
    if (o.host.isEmpty() || o.name.isEmpty() || o.user.isEmpty()) {
        m_context.prompt().warning(u"请填写数据库服务器的主机、数据库和用户。"_s, PromptButtons::Ok);
        return;
    }
    if (!o.passwordFile.isEmpty()) {
        // The check returns an empty string when it finds no problem. An empty box skips it, since
        // the user's default password file is meant then.
        if (const QString problem = pg::CheckPasswordFile(o.passwordFile); !problem.isEmpty()) {
            m_context.prompt().warning(problem, PromptButtons::Ok);
            return;
        }
    }
    DatabaseEnd file;
    file.file = QDir::fromNativeSeparators(m_file->text().trimmed());
    DatabaseEnd serverEnd;
    serverEnd.options = o;
    bool replace = false;
    if (m_direction == CopyDirection::FromServer) {
        if (file.file.isEmpty()) {
            m_context.prompt().warning(u"请选择要写入的数据库文件。"_s, PromptButtons::Ok);
            return;
        }
        const QFileInfo info(file.file);
        // Both names are made absolute first, so a name typed relative to the working directory is
        // compared with the live file's full path and not with its spelling.
        if (!m_liveFile.isEmpty() && info.absoluteFilePath() == QFileInfo(m_liveFile).absoluteFilePath()) {
            m_context.prompt().warning(
                u"不能写入本站正在使用的数据库文件 %1。\n请另选一个文件名。"_s.arg(QDir::toNativeSeparators(file.file)),
                PromptButtons::Ok);
            return;
        }
        if (info.exists()) {
            if (!m_context.prompt().confirm(
                    u"文件 %1 已存在。\n\n是否用复制的数据库替换它？原有文件会先另存为同名的 .bak 文件。"_s.arg(
                        QDir::toNativeSeparators(file.file)),
                    PromptIcon::Warning))
                return;
            // Set only after the operator agreed. For a new file, and for a copy to the server,
            // replace stays false.
            replace = true;
        }
    }
    // Both choices are local objects of the same type, so the references bind to them without a
    // copy, and they live until the log and the messages below have used them.
    const DatabaseEnd& from = m_direction == CopyDirection::ToServer ? file : serverEnd;
    const DatabaseEnd& to = m_direction == CopyDirection::ToServer ? serverEnd : file;

    // Cleared before the stop button is enabled. A flag left from an earlier run would otherwise
    // end this one at its first progress() call.
    m_stopAsked = false;
    m_report = {};
    m_grid->setRowCount(0);
    m_progress->setValue(0);
    m_state->setText(u"正在连接 %1……"_s.arg(serverEnd.display()));
    setRunning(true);
    // Lets the connecting text and the disabled inputs be painted before CopyDatabase takes over;
    // no events run again until it first calls progress().
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    m_report = CopyDatabase(
        from, to, &HashPassword,
        [this](qint64 done, qint64 total, const QString& table) { return progress(done, total, table); }, replace);
    // The window leaves its busy state before the report and the messages, so it is no longer
    // counted as running while a prompt is open.
    setRunning(false);
    showReport();
    // The three texts go into one arg() call, which fills the places in a single pass. A path or
    // an error text that holds something like %1 is therefore not taken for a place to fill.
    m_context.operationLog.Write(u"复制数据库 %1 → %2：%3"_s.arg(
        from.display(), to.display(), m_report.ok ? u"成功，共 %1 行"_s.arg(m_report.rows) : m_report.error));
    if (m_report.ok)
        m_context.prompt().information(u"复制完成，各表行数一致。\n%1 → %2"_s.arg(from.display(), to.display())
            + (m_report.keptAside.isEmpty()
                    ? QString()
                    : u"\n原有文件已另存为 %1"_s.arg(QDir::toNativeSeparators(m_report.keptAside))));
    else if (m_report.cancelled)
        m_context.prompt().warning(u"复制已停止。\n%1"_s.arg(m_report.error), PromptButtons::Ok);
    else
        m_context.prompt().error(u"复制失败。\n%1"_s.arg(m_report.error), PromptButtons::Ok);
}

void TfrmCopyDatabase::showReport()
{
    m_grid->setRowCount(0);
    for (const CopiedTable& t : std::as_const(m_report.tables)) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        // A table the source lacks is named as such, while a negative count means no number is
        // known and becomes a dash. Zero is a real count and is printed.
        const QString source = t.inSource ? (t.source >= 0 ? QString::number(t.source) : u"—"_s) : u"（无此表）"_s;
        const QString target = t.target >= 0 ? QString::number(t.target) : u"—"_s;
        // A table without a target count gets a verdict only if it is the one that failed; the
        // others stay blank. With target -1, the failed table reads 出错 in red and a later one
        // shows just a dash.
        const QString verdict = t.target < 0 ? (t.table == m_report.failedTable ? u"出错"_s : QString())
            : t.matches()                    ? u"一致"_s
                                             : u"不一致"_s;
        const QStringList cells { t.table, source, target, verdict };
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 1 || c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 3 && (verdict == u"不一致"_s || verdict == u"出错"_s))
                item->setForeground(QColor(0xC8, 0x00, 0x00));
            m_grid->setItem(row, c, item);
        }
    }
    // After a stop or a failure the bar stays where the copy ended; success fills it even if the
    // last progress() call came short of 1000.
    m_progress->setValue(m_report.ok ? 1000 : m_progress->value());
    m_state->setText(m_report.ok ? u"复制完成，各表行数一致，共 %1 行。"_s.arg(m_report.rows)
                + (m_report.keptAside.isEmpty()
                        ? QString()
                        : u"\n原有文件已另存为 %1"_s.arg(QDir::toNativeSeparators(m_report.keptAside)))
                                 : (m_report.cancelled ? u"复制已停止："_s : u"复制失败："_s) + m_report.error);
    m_copyReport->setEnabled(!m_report.tables.isEmpty());
}

void TfrmCopyDatabase::closeRefused()
{
    // Agreeing does not close the window: it asks the copy to stop, and start() then shows the
    // result as after the stop button. Refusing lets the copy go on.
    if (m_context.prompt().confirm(u"复制还没有结束。\n\n是否停止复制？目标不会留下任何改动。"_s))
        m_stopAsked = true;
}

} // namespace desk
