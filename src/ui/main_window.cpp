/*
 * Puts together the main window and answers its menus, lists, toolbar and tray icon. The
 * constructor builds the parts in a fixed order, because later steps use the actions and widgets
 * of earlier ones. The job list mirrors data_.JobTable row for row, so a row number is also a
 * table index, and a changed check box is written back to the table. The log list follows
 * data_.logs through its own model, and its selection is copied into the list before a deletion.
 * Most commands hang on QAction::triggered, which setChecked does not emit, so code can set check
 * marks without running a command.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "archive/compressed_backup.h"
#include "engine/restore.h"
#include "logs/log_index.h"
#include "model/autostart.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "platform/own_files.h"
#include "platform/program_files.h"
#include "platform/service_unit.h"
#include "platform/shell_open.h"
#include "run/program_data.h"
#include "run/restore_job.h"
#include "run/run_session.h"
#include "ui/app_icons.h"
#include "ui/controls/list_panel.h"
#include "ui/controls/text_strip.h"
#include "ui/controls/toolbar_fit.h"
#include "ui/desktop_notifier.h"
#include "ui/exclusion_editor.h"
#include "ui/job_check_window.h"
#include "ui/job_list_text.h"
#include "ui/log_list_model.h"
#include "ui/log_viewer.h"
#include "ui/progress_receiver.h"
#include "ui/shortcut_dialog.h"
#include "ui/window_prompter.h"
#include "util/clock.h"
#include "util/error_text.h"
#include "util/locale_text.h"
#include "util/prompter.h"
#include "util/run_control.h"

namespace qv::ui {
namespace {

// One column of the job list. The option number and kOptionColumn must stay inverse to each other:
// column 5 has option 2, and kOptionColumn[2] is 5. When a column is added or moved, both tables
// and the cell order of JobRowTexts have to change together.
struct ColumnSpec {
  const char16_t* title;
  int width;
  Qt::Alignment align;
  int option;  // OutWidth index, -1 when always shown
};

// The job list's fourteen columns.
const ColumnSpec kJobColumns[kJobColumnCount] = {
    {u"排程名稱", 190, Qt::AlignLeft, -1},        {u"來源資料夾", 250, Qt::AlignLeft, 0},
    {u"目標資料夾", 250, Qt::AlignLeft, 1},       {u"最後備份時間", 150, Qt::AlignHCenter, -1},
    {u"下次備份時間", 150, Qt::AlignHCenter, -1}, {u"檔案壓縮", 80, Qt::AlignHCenter, 2},
    {u"壓縮加密", 80, Qt::AlignHCenter, 3},       {u"檔案同步", 80, Qt::AlignHCenter, 4},
    {u"檔案回收", 80, Qt::AlignHCenter, 5},       {u"子目錄", 60, Qt::AlignHCenter, 6},
    {u"限制檔案大小", 90, Qt::AlignHCenter, 7},   {u"備份時間間隔", 120, Qt::AlignLeft, 8},
    {u"拒絕備份日期", 120, Qt::AlignLeft, 9},     {u"檔案類型", 80, Qt::AlignLeft, 10}};

// The job-list column of each OutWidth option.
const int kOptionColumn[kOptionalColumnCount] = {1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// The log list's eight columns (titles come from the model).
const int kLogWidths[kLogColumnCount] = {280, 75, 65, 65, 65, 165, 165, 0};
// Indexed by log column, like the widths above, so both need an entry for each column of the
// model.
const Qt::Alignment kLogAlign[kLogColumnCount] = {
    Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
    Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};

// The log button's two captions. tbrShowLogs_Click and ShowJobList swap them on the action, and
// the tray menu shows the same action, so its entry changes as well.
const QString kShowLogs = QStringLiteral("顯示備份日誌");
const QString kHideLogs = QStringLiteral("關閉備份日誌");

// The position of a caption is the index given to mnu_Display_1_Click: 0 to 3 are the views, 5 is
// the grid lines. The null at 4 becomes a separator, which keeps the numbering without gaps.
const char16_t* const kViewCaptions[6] = {u"大圖示(&G)...",   u"小圖示(&M)...", u"清單(&L)...",
                                          u"詳細資料(&D)...", nullptr,          u"顯示格線(&H)..."};

QString Text(const char16_t* s) { return QString::fromUtf16(s); }

// The first count actions as one radio menu: checking one unchecks the others, and clicking
// the checked one keeps it checked.
void MakeRadioGroup(QObject* owner, QAction* const* actions, int count) {
  auto* group = new QActionGroup(owner);
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (int i = 0; i < count; ++i) group->addAction(actions[i]);
}

}  // namespace

FrmMain::FrmMain(ProgramData& data, QWidget* parent) : QMainWindow(parent), data_(data) {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(kMessageTitle);
  setWindowIcon(ProgramIcon());
  sink_ = std::make_unique<MainProgressSink>(this);

  // The menus come first: the toolbar's drop-down buttons take MnuSet and mnuHelp, and
  // BuildJobList sets the check marks of mnuSetWidth. BuildToolbar in turn makes mnuTray, which
  // the tray icon needs further down.
  BuildMenus();
  BuildToolbar();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setCentralWidget(central);
  BuildJobList();
  BuildLogList();
  BuildProgressPanel();
  layout->addWidget(PiclstJob, 1);
  layout->addWidget(piclstLog, 1);
  layout->addWidget(PicLogs);
  layout->addWidget(picPtbFile);
  BuildStatusBar();
  // Needs both the view menu's actions and the job list, so it can only run after BuildMenus and
  // BuildJobList.
  ReadViewOptions();

  // Only set up here and not started, unlike TimerWake below, which ticks each second from now on.
  TimerMin = new QTimer(this);
  TimerMin->setInterval(2000);
  connect(TimerMin, &QTimer::timeout, this, &FrmMain::TimerMin_Timer);
  TimerWake = new QTimer(this);
  TimerWake->setInterval(1000);
  connect(TimerWake, &QTimer::timeout, this, &FrmMain::TimerWake_Timer);
  TimerWake->start();

  cTIcon = new QSystemTrayIcon(ProgramIcon(), this);
  cTIcon->setToolTip(kMessageTitle);
  cTIcon->setContextMenu(mnuTray);
  connect(cTIcon, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) cTIcon_LButtonDbClk();
          });

  UseNotificationBus(QDBusConnection::sessionBus());

  RunJobHook = {};
  QuitHook = [] { QCoreApplication::quit(); };

  // The size at construction is the smallest the window may become; wide enough for every
  // toolbar button.
  QSize size(std::max(1040, picToolbar->sizeHint().width() + 16), 600);
  // On a small screen the screen's free area wins over the wished size. With 1024 by 700 free, a
  // wish of 1040 by 600 becomes 1024 by 600, so the minimum size set below still fits the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size());
  resize(size);
  startSize_ = size;
  setMinimumSize(size);
  // Comes last because it calls setObjectName on each listed pointer, so all those controls must
  // exist by now.
  NameControls();
}

FrmMain::~FrmMain() {
  // Runs are stopped before anything else is taken down, while the sink and the widgets they
  // report to still exist.
  StopRuns();
  // sink_ is destroyed together with the members after this body, so the global progress sink must
  // not go on pointing to it. A sink that someone else has installed since is left alone.
  if (&Progress() == sink_.get()) SetProgressSink(nullptr);
  // An editor still open goes with the window, without handing anything back.
  editorOpen_ = false;
  if (editor_) {
    // Disconnected before the delete, so that signals sent while the editor is being destroyed do
    // not reach a window that is itself half gone.
    editor_->disconnect(this);
    delete editor_;
  }
}

double FrmMain::ColumnScale() const {
  // The column widths were chosen for a font in which a date-time fits a 150-pixel date
  // column; with a wider font every width grows alike, so no date is cut off.
  const QFontMetrics fm(font());
  // A date with two-digit month, day and time parts and many wide digits, so that it stands for a
  // long date-time text in the current locale.
  const QString sample = GeneralDateText(ToDateValue(QDate(2088, 12, 28), QTime(20, 58, 58)));
  // The 16 is room around the text. If the sample is 184 pixels wide, the scale is (184 + 16) /
  // 150 = 1.33; a sample of 120 would give 0.91 and is raised to 1, so columns never become
  // narrower than their table widths.
  return std::max(1.0, (fm.horizontalAdvance(sample) + 16) / 150.0);
}

// Zero stays zero, so a hidden column is not brought back by scaling. At a scale of 1.33 a width
// of 80 becomes 106.4 and is rounded to 106. The scale is measured anew on each call, so a column
// shown again later follows the font of that moment.
int FrmMain::ScaledWidth(int width) const {
  return width <= 0 ? 0 : static_cast<int>(std::lround(width * ColumnScale()));
}

// ---------------------------------------------------------------- construction

void FrmMain::NameControls() {
  const std::pair<QObject*, const char*> controls[] = {{picToolbar, "picToolbar"},
                                                       {tbrDropDown5, "tbrDropDown5"},
                                                       {tbrDropDown10, "tbrDropDown10"},
                                                       {PiclstJob, "PiclstJob"},
                                                       {piclstLog, "piclstLog"},
                                                       {PicLogs, "PicLogs"},
                                                       {cmdCancel, "cmdCancel"},
                                                       {PicSrc, "PicSrc"},
                                                       {PicDest, "PicDest"},
                                                       {PicBackup, "PicBackup"},
                                                       {lblRunTotals, "lblRunTotals"},
                                                       {picPtbFile, "picPtbFile"},
                                                       {ptbFile, "ptbFile"},
                                                       {StatusPanel1, "StatusPanel1"},
                                                       {StatusPanel2, "StatusPanel2"},
                                                       {TimerMin, "TimerMin"},
                                                       {TimerWake, "TimerWake"},
                                                       {cTIcon, "cTIcon"},
                                                       {mnuJob, "mnuJob"},
                                                       {mnuJobNow, "mnuJobNow"},
                                                       {mnuJobResNow, "mnuJobResNow"},
                                                       {mnuJobEdit, "mnuJobEdit"},
                                                       {mnuIntDir, "mnuIntDir"},
                                                       {mnuOutDir, "mnuOutDir"},
                                                       {mnuJobPreview, "mnuJobPreview"},
                                                       {mnuJobVerify, "mnuJobVerify"},
                                                       {mnuJobStart, "mnuJobStart"},
                                                       {mnuWidthView, "mnuWidthView"},
                                                       {MnuSet, "MnuSet"},
                                                       {MnuStart, "MnuStart"},
                                                       {MnuStartMin, "MnuStartMin"},
                                                       {mnuNotifySuccess, "mnuNotifySuccess"},
                                                       {mnuExc, "mnuExc"},
                                                       {mnuExcEnabled, "mnuExcEnabled"},
                                                       {mnuRestore, "mnuRestore"},
                                                       {mnuZipSet, "mnuZipSet"},
                                                       {mnuPriority, "mnuPriority"},
                                                       {mnuShortcut, "mnuShortcut"},
                                                       {mnuService, "mnuService"},
                                                       {mnuHelp, "mnuHelp"},
                                                       {mnuReadme, "mnuReadme"},
                                                       {mnuManual, "mnuManual"},
                                                       {mnuTray, "mnuTray"},
                                                       {mnuAbout, "mnuAbout"},
                                                       {mnuLogDisplay, "mnuLogDisplay"},
                                                       {mnuLogLimit, "mnuLogLimit"}};
  for (const auto& [control, name] : controls) control->setObjectName(QLatin1String(name));
  // Names the members of an array with their index, such as "tbrButton[3]". The arguments are the
  // first index and the count: 1 and 11 cover 1 to 11, since the toolbar positions start at 1.
  // Each slot in the range must be filled already, separators and submenu actions included.
  const auto row = [](QAction* const* items, int first, int count, const char* name) {
    for (int i = first; i < first + count; ++i)
      items[i]->setObjectName(QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i));
  };
  row(tbrButton, 1, 11, "tbrButton");
  row(mnu_Display_1, 0, 6, "mnu_Display_1");
  row(mnuSetWidth, 0, kOptionalColumnCount, "mnuSetWidth");
  row(mnuResAll, 0, 2, "mnuResAll");
  row(mnuZipComp, 0, 3, "mnuZipComp");
  row(mnuSetPriority, 0, 6, "mnuSetPriority");
  row(mnu_LogDisplay_1, 0, 10, "mnu_LogDisplay_1");
  row(mnuLogRestrictions, 0, 5, "mnuLogRestrictions");
}

// Fills tbrButton[1] to tbrButton[11]. Other methods address the buttons by these positions, for
// example 4 for the log switch and 11 for the exit, so a new button must not shift them without
// changing those uses.
void FrmMain::BuildToolbar() {
  picToolbar = new QToolBar(this);
  picToolbar->setMovable(false);
  picToolbar->setFloatable(false);
  picToolbar->setIconSize(QSize(32, 32));
  picToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  picToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, picToolbar);

  // The action is returned so that the caller can connect it. It belongs to the toolbar, and other
  // menus only borrow it.
  const auto button = [this](int position, ToolIcon icon, const QString& caption) {
    QAction* a = picToolbar->addAction(ToolbarIcon(icon), caption);
    a->setToolTip(caption);
    tbrButton[position] = a;
    return a;
  };
  const auto dropDown = [this](int position, ToolIcon icon, const QString& caption, QMenu* menu) {
    auto* b = new QToolButton(picToolbar);
    b->setIcon(ToolbarIcon(icon));
    b->setText(caption);
    b->setToolTip(caption);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    // addWidget returns an action that stands for the button, and that goes into the array. Its
    // text is set separately because the caption given to the button does not reach it.
    tbrButton[position] = picToolbar->addWidget(b);
    tbrButton[position]->setText(caption);
    return b;
  };

  connect(button(1, ToolIcon::RunChecked, QStringLiteral("執行所有已勾選排程")),
          &QAction::triggered, this, &FrmMain::RunAllChecked);
  tbrButton[2] = picToolbar->addSeparator();
  connect(button(3, ToolIcon::EditJobs, QStringLiteral("新增 / 編輯備份排程")), &QAction::triggered,
          this, [this] { OpenJobEditor(-1); });
  QAction* logs = button(4, ToolIcon::ShowLogs, kShowLogs);
  // A checkable action toggles before triggered is emitted, so tbrShowLogs_Click reads the new
  // state from it.
  logs->setCheckable(true);
  connect(logs, &QAction::triggered, this, &FrmMain::tbrShowLogs_Click);
  tbrDropDown5 = dropDown(5, ToolIcon::Options, QStringLiteral("程式選項"), MnuSet);
  tbrButton[6] = picToolbar->addSeparator();
  connect(button(7, ToolIcon::Export, QStringLiteral("匯出備份設定")), &QAction::triggered, this,
          &FrmMain::ExportSettings);
  connect(button(8, ToolIcon::Import, QStringLiteral("匯入備份設定")), &QAction::triggered, this,
          &FrmMain::ImportSettings);
  tbrButton[9] = picToolbar->addSeparator();
  tbrDropDown10 = dropDown(10, ToolIcon::About, QStringLiteral("關於本軟體"), mnuHelp);
  connect(button(11, ToolIcon::Exit, QStringLiteral("結束Quorvane")), &QAction::triggered, this,
          &FrmMain::ExitProgram);
  // The strip is a little taller than its buttons (130 twips, about 9 pixels), in whichever
  // style a narrow window gives them.
  int tallest = 0;
  // Each style is applied in turn and the taller hint kept: hints of 62 and 42 pixels give a
  // minimum height of 62 + 9 = 71. The order matters, as the last style tried is the one the
  // toolbar is left with, and that is the text beside the icon.
  for (const Qt::ToolButtonStyle style :
       {Qt::ToolButtonTextUnderIcon, Qt::ToolButtonTextBesideIcon}) {
    picToolbar->setToolButtonStyle(style);
    // The drop-down buttons were given a style of their own, so each button is set directly as
    // well; otherwise the measured height would mix both styles.
    for (QToolButton* b : picToolbar->findChildren<QToolButton*>()) b->setToolButtonStyle(style);
    tallest = std::max(tallest, picToolbar->sizeHint().height());
  }
  picToolbar->setMinimumHeight(tallest + 9);

  // The commands stay in menus too: the program menu ends with the exit, and the tray icon's
  // menu holds every toolbar command, but only while the toolbar is usable (no run under way,
  // the editor closed), as on the toolbar.
  MnuSet->addSeparator();
  MnuSet->addAction(tbrButton[11]);
  mnuTray = new QMenu(this);
  // The menu is rebuilt each time it is about to open, because the toolbar may have been enabled
  // or disabled since. The direct call below gives it content before the first opening.
  connect(mnuTray, &QMenu::aboutToShow, this, &FrmMain::FillTrayMenu);
  FillTrayMenu();
}

void FrmMain::FillTrayMenu() {
  // clear deletes only the actions this menu owns, such as the separators and the "show window"
  // entry. The toolbar's actions and the two submenus belong to others and survive to be added
  // again.
  mnuTray->clear();
  connect(mnuTray->addAction(QStringLiteral("顯示主視窗")), &QAction::triggered, this,
          [this] { cTIcon_LButtonDbClk(); });
  // While the toolbar is disabled, the menu offers nothing but bringing the window back.
  if (!picToolbar->isEnabled()) return;
  mnuTray->addSeparator();
  for (const int position : {1, 3, 4}) mnuTray->addAction(tbrButton[position]);
  mnuTray->addMenu(MnuSet)->setText(QStringLiteral("程式選項"));
  mnuTray->addSeparator();
  for (const int position : {7, 8}) mnuTray->addAction(tbrButton[position]);
  mnuTray->addSeparator();
  mnuTray->addMenu(mnuHelp)->setText(QStringLiteral("關於本軟體"));
  mnuTray->addAction(tbrButton[11]);
}

void FrmMain::BuildMenus() {
  BuildJobMenu();
  BuildProgramMenu();
  BuildHelpMenu();
  BuildLogMenu();
}

// The job list's context menu.
void FrmMain::BuildJobMenu() {
  // The first three entries get their texts in PrepareJobMenu, which names the selected job in
  // them each time the menu opens.
  mnuJob = new QMenu(this);
  mnuJobNow = mnuJob->addAction(QString());
  mnuJobResNow = mnuJob->addAction(QString());
  mnuJobEdit = mnuJob->addAction(QString());
  mnuIntDir = mnuJob->addAction(QStringLiteral("開啟來源資料夾"));
  mnuOutDir = mnuJob->addAction(QStringLiteral("開啟目標資料夾"));
  mnuJobPreview = mnuJob->addAction(QStringLiteral("預覽"));
  mnuJobVerify = mnuJob->addAction(QStringLiteral("驗證最近的備份"));
  mnuJobStart = mnuJob->addAction(QStringLiteral("啟動備份排程"));
  mnuJobStart->setVisible(false);
  mnuJob->addSeparator();
  for (int i = 0; i < 6; ++i) {
    // The separator is stored in the array too, so that index and caption stay paired and
    // NameControls finds no empty slot.
    if (!kViewCaptions[i]) {
      mnu_Display_1[i] = mnuJob->addSeparator();
      continue;
    }
    mnu_Display_1[i] = mnuJob->addAction(Text(kViewCaptions[i]));
    mnu_Display_1[i]->setCheckable(true);
    connect(mnu_Display_1[i], &QAction::triggered, this, [this, i] { mnu_Display_1_Click(i); });
  }
  // Only the four views exclude each other; the grid lines entry at 5 stays outside the group and
  // toggles freely.
  MakeRadioGroup(this, mnu_Display_1, 4);
  mnuWidthView = mnuJob->addMenu(QStringLiteral("檢視欄位"));
  for (int n = 0; n < kOptionalColumnCount; ++n) {
    // The entry's number is the option's, not the column's: entry 2 takes its title from column 5.
    // mnuSetWidth_Click makes the same translation.
    mnuSetWidth[n] = mnuWidthView->addAction(Text(kJobColumns[kOptionColumn[n]].title));
    mnuSetWidth[n]->setCheckable(true);
    connect(mnuSetWidth[n], &QAction::triggered, this, [this, n] { mnuSetWidth_Click(n); });
  }
  connect(mnuJobNow, &QAction::triggered, this, &FrmMain::mnuJobNow_Click);
  connect(mnuJobResNow, &QAction::triggered, this, &FrmMain::mnuJobResNow_Click);
  connect(mnuJobEdit, &QAction::triggered, this, &FrmMain::mnuJobEdit_Click);
  connect(mnuIntDir, &QAction::triggered, this, &FrmMain::mnuIntDir_Click);
  connect(mnuOutDir, &QAction::triggered, this, &FrmMain::mnuOutDir_Click);
  connect(mnuJobPreview, &QAction::triggered, this, [this] { OpenJobCheck(false); });
  connect(mnuJobVerify, &QAction::triggered, this, [this] { OpenJobCheck(true); });
}

// The program menu.
void FrmMain::BuildProgramMenu() {
  // The program menu is shared: the toolbar's drop-down button and the tray menu both show this
  // one object, so a check mark set here appears in both.
  MnuSet = new QMenu(this);
  MnuStart = MnuSet->addAction(QStringLiteral("登入後自動執行"));
  MnuStartMin = MnuSet->addAction(QStringLiteral("程式啟動後隱藏至工作列"));
  mnuNotifySuccess = MnuSet->addAction(QStringLiteral("備份成功時也顯示通知"));
  mnuExc = MnuSet->addAction(QStringLiteral("新增 / 編輯排除排程"));
  mnuExcEnabled = MnuSet->addAction(QStringLiteral("啟動檔案 / 資料夾排除"));
  // mnuExc is left out because it opens an editor and has no state of its own.
  for (QAction* a : {MnuStart, MnuStartMin, mnuNotifySuccess, mnuExcEnabled}) a->setCheckable(true);
  connect(MnuStart, &QAction::triggered, this, &FrmMain::MnuStart_Click);
  connect(MnuStartMin, &QAction::triggered, this, &FrmMain::MnuStartMin_Click);
  connect(mnuNotifySuccess, &QAction::triggered, this,
          [this] { SetNotifySuccessOption(mnuNotifySuccess->isChecked()); });
  connect(mnuExc, &QAction::triggered, this, &FrmMain::mnuExc_Click);
  connect(mnuExcEnabled, &QAction::triggered, this, &FrmMain::mnuExcEnabled_Click);

  mnuRestore = MnuSet->addMenu(QStringLiteral("還原選項"));
  const QString restoreCaptions[2] = {QStringLiteral("完整還原 -- 僅還原不比對"),
                                      QStringLiteral("遞增還原 -- 完整還原比對")};
  for (int i = 0; i < 2; ++i) {
    mnuResAll[i] = mnuRestore->addAction(restoreCaptions[i]);
    mnuResAll[i]->setCheckable(true);
    connect(mnuResAll[i], &QAction::triggered, this, [this, i] { mnuResAll_Click(i); });
  }
  MakeRadioGroup(this, mnuResAll, 2);
  mnuZipSet = MnuSet->addMenu(QStringLiteral("壓縮方式"));
  const QString zipCaptions[3] = {QStringLiteral("不壓縮(最快)"), QStringLiteral("快速壓縮(一般)"),
                                  QStringLiteral("完整壓縮(最慢)")};
  for (int i = 0; i < 3; ++i) {
    mnuZipComp[i] = mnuZipSet->addAction(zipCaptions[i]);
    mnuZipComp[i]->setCheckable(true);
    connect(mnuZipComp[i], &QAction::triggered, this, [this, i] { mnuZipComp_Click(i); });
  }
  MakeRadioGroup(this, mnuZipComp, 3);
  mnuPriority = MnuSet->addMenu(QStringLiteral("備份優先權"));
  const QString priorityCaptions[6] = {QStringLiteral("即時"),     QStringLiteral("高"),
                                       QStringLiteral("標準以上"), QStringLiteral("標準"),
                                       QStringLiteral("標準以下"), QStringLiteral("低")};
  for (int i = 0; i < 6; ++i) {
    mnuSetPriority[i] = mnuPriority->addAction(priorityCaptions[i]);
    mnuSetPriority[i]->setCheckable(true);
    connect(mnuSetPriority[i], &QAction::triggered, this, [this, i] { mnuSetPriority_Click(i); });
  }
  MakeRadioGroup(this, mnuSetPriority, 6);
  mnuShortcut = MnuSet->addAction(QStringLiteral("建立備份排程捷徑"));
  mnuShortcut->setVisible(false);
  connect(mnuShortcut, &QAction::triggered, this, &FrmMain::mnuShortcut_Click);
  mnuService = MnuSet->addAction(QStringLiteral("以系統服務執行排程（systemd）"));
  mnuService->setCheckable(true);
  // The mark shows whether the unit file exists, not a stored option, and is read again whenever
  // the menu opens.
  mnuService->setChecked(ServiceUnitExists());
  connect(mnuService, &QAction::triggered, this, &FrmMain::mnuService_Click);
  // The files may come, go or change outside the program.
  MnuSet->setToolTipsVisible(true);
  RefreshStartItems();
  connect(MnuSet, &QMenu::aboutToShow, this, [this] {
    mnuService->setChecked(ServiceUnitExists());
    RefreshStartItems();
  });
  // Restore mode and compression level start the same at every start.
  mnuResAll[0]->setChecked(true);
  data_.runs.RestoreMode = 0;
  mnuZipComp[1]->setChecked(true);
  data_.runs.CompressLevel = 1;
}

// The help menu.
void FrmMain::BuildHelpMenu() {
  mnuHelp = new QMenu(this);
  mnuReadme = mnuHelp->addAction(QStringLiteral("說明文件"));
  mnuManual = mnuHelp->addAction(QStringLiteral("手冊頁（man quorvane）"));
  mnuAbout = mnuHelp->addAction(QStringLiteral("關於本軟體"));
  connect(mnuReadme, &QAction::triggered, this, &FrmMain::mnuReadme_Click);
  connect(mnuManual, &QAction::triggered, this, &FrmMain::mnuManual_Click);
  connect(mnuAbout, &QAction::triggered, this, &FrmMain::mnuAbout_Click);
}

// The log list's menu.
void FrmMain::BuildLogMenu() {
  mnuLogDisplay = new QMenu(this);
  const char16_t* const logCaptions[9] = {
      u"大圖示(&G)...",   u"小圖示(&M)...", u"清單(&L)...",     u"詳細資料(&D)...", nullptr,
      u"顯示格線(&H)...", nullptr,          u"單一刪除(&S)...", u"全部清除(&C)..."};
  // The captions cover indexes 0 to 8. The tenth slot is filled below with the action of the limit
  // submenu, so that NameControls can name all ten in one go.
  for (int i = 0; i < 9; ++i) {
    if (!logCaptions[i]) {
      mnu_LogDisplay_1[i] = mnuLogDisplay->addSeparator();
      continue;
    }
    mnu_LogDisplay_1[i] = mnuLogDisplay->addAction(Text(logCaptions[i]));
    // The views and the grid lines carry a mark; entries 7 and 8 are plain commands that delete
    // logs. Index 4 is a separator and was skipped above.
    if (i <= 5) mnu_LogDisplay_1[i]->setCheckable(true);
    connect(mnu_LogDisplay_1[i], &QAction::triggered, this,
            [this, i] { mnu_LogDisplay_1_Click(i); });
  }
  MakeRadioGroup(this, mnu_LogDisplay_1, 4);
  mnuLogLimit = mnuLogDisplay->addMenu(QStringLiteral("日誌檔限制"));
  mnu_LogDisplay_1[9] = mnuLogLimit->menuAction();
  const QString limitCaptions[5] = {QStringLiteral("到 100 筆後刪除前 70 筆日誌"),
                                    QStringLiteral("到 200 筆後刪除前 170 筆日誌"),
                                    QStringLiteral("到 300 筆後刪除前 270 筆日誌"),
                                    QStringLiteral("到 400 筆後刪除前 370 筆日誌"),
                                    QStringLiteral("到 500 筆後刪除前 470 筆日誌")};
  for (int i = 0; i < 5; ++i) {
    mnuLogRestrictions[i] = mnuLogLimit->addAction(limitCaptions[i]);
    mnuLogRestrictions[i]->setCheckable(true);
    connect(mnuLogRestrictions[i], &QAction::triggered, this,
            [this, i] { mnuLogRestrictions_Click(i); });
  }
  MakeRadioGroup(this, mnuLogRestrictions, 5);
  // Matches the details view that BuildLogList gives the list; the two have to be changed
  // together.
  mnu_LogDisplay_1[3]->setChecked(true);
}

void FrmMain::BuildJobList() {
  QStringList titles;
  for (int c = 0; c < kJobColumnCount; ++c) titles << Text(kJobColumns[c].title);
  jobModel_ = new JobListModel(titles, JobRowIcon(), this);
  // The model reports a changed box whether the user or SetJobChecked changed it, so both paths
  // end in lstJob_ItemCheck and the table follows either way.
  connect(jobModel_, &JobListModel::checkToggled, this, [this](int row) { lstJob_ItemCheck(row); });

  PiclstJob = new ListPanel(this);
  PiclstJob->SetModel(jobModel_);
  PiclstJob->SetMultiSelect(false);
  for (int c = 0; c < kJobColumnCount; ++c) {
    PiclstJob->SetColumnAlignment(c, kJobColumns[c].align);
    // A column with option -1 is always shown. The others take their state from the stored option,
    // and a width of 0 is how a hidden column is expressed, here as well as in mnuSetWidth_Click.
    const bool shown = kJobColumns[c].option < 0 || OptionalColumnOption(kJobColumns[c].option);
    PiclstJob->SetColumnWidth(c, shown ? ScaledWidth(kJobColumns[c].width) : 0);
  }
  for (int n = 0; n < kOptionalColumnCount; ++n)
    mnuSetWidth[n]->setChecked(OptionalColumnOption(n));
  // The cells are read from the model at the time the tip is wanted, hidden columns included, so
  // the tip also tells what the table does not show. An unknown row gives an empty text.
  PiclstJob->SetTipProvider([this](int row) {
    if (row < 0 || row >= jobModel_->rowCount()) return QString();
    QStringList cells;
    for (int c = 0; c < kJobColumnCount; ++c) cells << JobCell(row, c);
    return JobInfoTip(cells);
  });
  connect(PiclstJob, &ListPanel::rowDoubleClicked, this, [this] { lstJob_DbClick(); });
  connect(PiclstJob, &ListPanel::contextMenuRequested, this, &FrmMain::lstJob_RightClick);
}

void FrmMain::BuildLogList() {
  // The model takes the change hook of data_.logs and keeps itself up to date, so this window does
  // not have to refill the list after a deletion.
  logModel_ = new LogListModel(data_.logs, LogRowIcon(), this);
  piclstLog = new ListPanel(this);
  piclstLog->SetModel(logModel_);
  piclstLog->SetMultiSelect(true);
  for (int c = 0; c < kLogColumnCount; ++c) {
    piclstLog->SetColumnAlignment(c, kLogAlign[c]);
    piclstLog->SetColumnWidth(c, ScaledWidth(kLogWidths[c]));
  }
  piclstLog->SetView(kDetails);
  piclstLog->SetKeyHandler([this](int key) { return lstLog_NotifyKeyDown(key); });
  piclstLog->SetTipProvider([this](int row) { return logModel_->ResultTip(row); });
  connect(piclstLog, &ListPanel::rowDoubleClicked, this, [this] { lstLog_DbClick(); });
  connect(piclstLog, &ListPanel::contextMenuRequested, this, &FrmMain::lstLog_RightClick);
  // The two lists share one place in the layout. The log list starts hidden, and tbrShowLogs_Click
  // and ShowJobList show one while hiding the other.
  piclstLog->hide();
}

void FrmMain::BuildProgressPanel() {
  PicLogs = new QFrame(this);
  static_cast<QFrame*>(PicLogs)->setFrameShape(QFrame::StyledPanel);
  PicSrc = new TextStrip(PicLogs);
  PicDest = new TextStrip(PicLogs);
  PicBackup = new TextStrip(PicLogs);
  lblRunTotals = new QLabel(PicLogs);
  // With the width ignored, a long totals text cannot widen the panel and with it the window.
  lblRunTotals->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lblRunTotals->setContentsMargins(2, 0, 0, 0);  // in line with the strips' texts
  cmdCancel = new QPushButton(QStringLiteral("取消備份"), PicLogs);
  cmdCancel->setMinimumWidth(90);
  connect(cmdCancel, &QPushButton::clicked, this, &FrmMain::cmdCancel_Click);
  auto* strips = new QVBoxLayout;
  strips->setSpacing(1);
  strips->addWidget(PicSrc);
  strips->addWidget(PicDest);
  strips->addWidget(PicBackup);
  strips->addWidget(lblRunTotals);
  auto* row = new QHBoxLayout(PicLogs);
  row->setContentsMargins(6, 4, 6, 4);
  row->addLayout(strips, 1);
  row->addWidget(cmdCancel, 0, Qt::AlignVCenter);

  picPtbFile = new QWidget(this);
  ptbFile = new QProgressBar(picPtbFile);
  // The bar counts in percent, so its values run from 0 to 100.
  ptbFile->setRange(0, 100);
  ptbFile->setValue(0);
  ptbFile->setTextVisible(false);
  ptbFile->setFixedHeight(14);
  auto* bar = new QHBoxLayout(picPtbFile);
  bar->setContentsMargins(4, 2, 4, 2);
  bar->addWidget(ptbFile);

  // Both panels start hidden and take no room in the layout until they are shown.
  PicLogs->hide();
  picPtbFile->hide();
}

void FrmMain::BuildStatusBar() {
  StatusPanel1 = new QLabel(this);
  StatusPanel2 = new QLabel(this);
  StatusPanel1->setMinimumWidth(1);
  // The left panel gives way: its text does not count towards the window's minimum width, so a
  // long message is cut off, while the right panel keeps the room its own text needs.
  StatusPanel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusPanel2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  statusBar()->addWidget(StatusPanel1, 1);
  statusBar()->addPermanentWidget(StatusPanel2, 0);
  statusBar()->setSizeGripEnabled(true);
}

void FrmMain::ReadViewOptions() {
  // The stored number is checked before it is used as an index, since a value such as 7 would
  // reach past the four view entries.
  const int view = JobListViewOption();
  if (view >= 0 && view < 4) mnu_Display_1[view]->setChecked(true);
  PiclstJob->SetView(view);
  const bool grid = GridLinesOption();
  PiclstJob->SetGridLines(grid);
  mnu_Display_1[5]->setChecked(grid);
}

// ---------------------------------------------------------------- layout and closing

void FrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Fitted on each width change, before the window is centred.
  FitToolbar(picToolbar, width());
  Form_Resize();
}

void FrmMain::Form_Resize() {
  if (isMinimized()) return;
  statusBar()->setSizeGripEnabled(!isMaximized());
  // Each resize in the normal state centres the window again. Moving a window causes no resize, so
  // this does not call itself in a circle.
  if (!isMaximized() && !isFullScreen()) CentreOnScreen();
}

void FrmMain::CentreOnScreen() {
  QScreen* s = screen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // The frame includes the title bar and borders, so the whole window is centred and not just its
  // content. In a free area of 1920 by 1040 at 0, 0, a frame of 1040 by 630 goes to x = 440 and y
  // = 205.
  const QRect frame = frameGeometry();
  const QPoint target(area.x() + (area.width() - frame.width()) / 2,
                      area.y() + (area.height() - frame.height()) / 2);
  if (frame.topLeft() != target) move(target);
}

void FrmMain::closeEvent(QCloseEvent* event) {
  // Only a close with exiting_ set is let through; anything that means to end the program has to
  // set it first, or the window just disappears from view.
  if (exiting_) {
    event->accept();
    return;
  }
  // The close box never ends the program. Hidden only where the tray icon can bring the
  // window back; elsewhere minimised, so the program stays reachable.
  event->ignore();
  if (QSystemTrayIcon::isSystemTrayAvailable() && cTIcon && cTIcon->isVisible()) {
    showMinimized();
    hide();
  } else {
    showMinimized();
  }
}

// May be called again to switch to another bus. The old notifier is deleted first, so there are
// never two that answer for the same tray icon. A log chosen in a notification is opened through
// OpenLog, as from the log list.
void FrmMain::UseNotificationBus(const QDBusConnection& bus) {
  delete notifier_;
  notifier_ = new DesktopNotifier(
      bus, cTIcon, [this](const QString& log) { OpenLog(log); }, this);
}

void FrmMain::OpenLog(const QString& path) {
  // A hook, when set, replaces the normal opening entirely; both the log list and the notifier
  // pass through here.
  if (OpenLogHook) {
    OpenLogHook(this, path);
  } else {
    OpenRunLog(this, path);
  }
}

void FrmMain::cTIcon_LButtonDbClk() {
  showNormal();
  raise();
  activateWindow();
  show();
}

// ---------------------------------------------------------------- job list

QString FrmMain::JobCell(int row, int column) const { return jobModel_->Text(row, column); }

void FrmMain::SetJobCell(int row, int column, const QString& text) {
  jobModel_->SetText(row, column, text);
}

bool FrmMain::JobChecked(int row) const { return jobModel_->Checked(row); }

void FrmMain::SetJobChecked(int row, bool checked) { jobModel_->SetChecked(row, checked); }

// Rebuilds the rows in the order of the table, which is what keeps row numbers and table indexes
// equal. It must run after jobs are added, removed or reordered; for changed cells alone,
// RedrawJobList keeps the selection and boxes as they are.
void FrmMain::RefreshJobList() {
  std::vector<JobListModel::Row> rows;
  rows.reserve(data_.JobTable.size());
  for (const BackupJob& job : data_.JobTable) rows.push_back({JobRowTexts(job), job.Active});
  jobModel_->SetRows(std::move(rows));
  // After a refill the first job is selected, so the menu commands have a row to work on; an empty
  // table leaves nothing to select.
  if (jobModel_->rowCount() > 0) PiclstJob->SelectRow(0);
}

void FrmMain::RedrawJobList() {
  // Stops at the shorter of the two, because the table may have changed length without a refill.
  // Column 0, the name, and the check boxes are not touched.
  for (int row = 0; row < jobModel_->rowCount() && row < static_cast<int>(data_.JobTable.size());
       ++row) {
    const QStringList texts = JobRowTexts(data_.JobTable[static_cast<size_t>(row)]);
    for (int c = 1; c < kJobColumnCount; ++c) SetJobCell(row, c, texts.value(c));
  }
  PiclstJob->CurrentView()->viewport()->update();
}

void FrmMain::lstJob_ItemCheck(int row) {
  if (row < 0 || row >= static_cast<int>(data_.JobTable.size())) return;
  data_.JobTable[static_cast<size_t>(row)].Active = JobChecked(row);
  // A change made while the window is hidden reaches the table only. The settings file is written
  // when the window is visible, as it is when the user clicks a box.
  if (isVisible()) SaveJobSettings(data_.JobTable, data_.jobFile);
}

// A double-click takes the same way as the menu command, with the same question before anything
// runs.
void FrmMain::lstJob_DbClick() { mnuJobNow_Click(); }

// Adjusts the menu to the selection just before it opens. With "Docs" selected in row 2, the three
// commands carry that name and the tag "2"; with nothing selected they get general texts and the
// tag "-1".
void FrmMain::PrepareJobMenu() {
  const int row = PiclstJob->SelectedRow();
  if (row >= 0) {
    const QString name = JobCell(row, 0);
    mnuJobNow->setText(QStringLiteral("執行「") + name + QStringLiteral("」備份排程"));
    mnuJobResNow->setText(QStringLiteral("執行「") + name + QStringLiteral("」還原排程"));
    mnuJobEdit->setText(QStringLiteral("編輯「") + name + QStringLiteral("」備份設定"));
  } else {
    mnuJobNow->setText(QStringLiteral("執行指定備份排程"));
    mnuJobResNow->setText(QStringLiteral("執行指定還原排程"));
    mnuJobEdit->setText(QStringLiteral("建立新的備份排程"));
  }
  const bool any = row >= 0;
  for (QAction* a : {mnuJobNow, mnuJobResNow, mnuIntDir, mnuOutDir, mnuJobPreview, mnuJobVerify})
    a->setEnabled(any);
  // Stays usable without a selection, since the command then creates a new job.
  mnuJobEdit->setEnabled(true);
  const QString tag = any ? QString::number(row) : QStringLiteral("-1");
  for (QAction* a : {mnuJobNow, mnuJobResNow, mnuJobEdit}) a->setData(tag);
  if (!any)
    for (QAction* a : {mnuIntDir, mnuOutDir}) a->setData(tag);
}

void FrmMain::lstJob_RightClick(const QPoint& globalPos) {
  PrepareJobMenu();
  mnuJob->popup(globalPos);
}

// Asks first and runs only on yes. The row is looked up here just for the name in the question,
// while RunSelectedJob takes no row from this method.
void FrmMain::mnuJobNow_Click() {
  const int row = PiclstJob->SelectedRow();
  if (jobModel_->rowCount() == 0 || row < 0) return;
  if (Prompts().AskYesNo(
          QStringLiteral("您確定要執行「") + JobCell(row, 0) + QStringLiteral("」備份排程嗎？"),
          kNoIcon))
    RunSelectedJob();
}

void FrmMain::mnuJobResNow_Click() {
  const int row = PiclstJob->SelectedRow();
  if (jobModel_->rowCount() == 0 || row < 0) return;
  if (Prompts().AskYesNo(
          QStringLiteral("您確定要執行「") + JobCell(row, 0) + QStringLiteral("」還原排程嗎？"),
          kNoIcon))
    RestoreSelectedJob();
}

void FrmMain::mnuJobEdit_Click() {
  bool ok = false;
  // Uses the row that PrepareJobMenu stored, not the present selection. "2" opens the editor on
  // job 2, while "-1", or a tag that was never set and so does not parse, opens it for a new job.
  const int index = mnuJobEdit->data().toString().toInt(&ok);
  OpenJobEditor(ok ? index : -1);
}

void FrmMain::mnuIntDir_Click() {
  const int row = PiclstJob->SelectedRow();
  if (row >= 0) ShellOpen(JobCell(row, 1));
}

void FrmMain::mnuOutDir_Click() {
  const int row = PiclstJob->SelectedRow();
  if (row >= 0) ShellOpen(JobCell(row, 2));
}

void FrmMain::OpenJobCheck(bool verify) {
  const int row = PiclstJob->SelectedRow();
  if (row < 0 || row >= static_cast<int>(data_.JobTable.size())) return;
  // The job and the rules are copied because the report function outlives this call. It then works
  // on the state at the moment of the click, whatever is edited in the table meanwhile.
  const BackupJob job = data_.JobTable[static_cast<size_t>(row)];
  const ExclusionRules rules = data_.exclusions;
  const QString title = (verify ? QStringLiteral("驗證「") : QStringLiteral("預覽「")) + job.Name +
                        QStringLiteral("」");
  auto* window = new JobCheckWindow(
      title,
      [job, rules, verify](const CancelFlag* cancel) {
        return verify ? VerifyReport(job, &rules, cancel) : PreviewReport(job, &rules, cancel);
      },
      this);
  window->show();
  // Remembers the window opened last; earlier ones stay open and are not replaced.
  LastJobCheck = window;
}

// Indexes 0 to 3 choose a view and 5 switches the grid lines; both are stored as options. The
// separator's index 4 falls through without effect.
void FrmMain::mnu_Display_1_Click(int index) {
  if (index >= 0 && index <= 3) {
    // A click has set this mark already; setting it again covers calls made directly with an
    // index.
    mnu_Display_1[index]->setChecked(true);
    PiclstJob->SetView(index);
    SetJobListViewOption(index);
  } else if (index == 5) {
    // The action has already toggled its own check mark.
    const bool on = mnu_Display_1[5]->isChecked();
    PiclstJob->SetGridLines(on);
    SetGridLinesOption(on);
  }
}

void FrmMain::mnuSetWidth_Click(int index) {
  if (index < 0 || index >= kOptionalColumnCount) return;
  // For example, index 2 stands for column 5: checking it sets that column to its scaled width of
  // 80, unchecking it to 0. The option is stored under 2, not 5.
  const int column = kOptionColumn[index];
  // The action has already toggled: checked now means it was unchecked before.
  const bool shown = mnuSetWidth[index]->isChecked();
  PiclstJob->SetColumnWidth(column, shown ? ScaledWidth(kJobColumns[column].width) : 0);
  SetOptionalColumnOption(index, shown);
}

void FrmMain::ShowJobList() {
  PiclstJob->show();
  piclstLog->hide();
  setWindowTitle(kMessageTitle);
  tbrButton[4]->setText(kShowLogs);
  tbrButton[4]->setToolTip(kShowLogs);
  // Needed when the list is brought back by code and not by a click on the button. No triggered
  // follows, so tbrShowLogs_Click is not entered again.
  tbrButton[4]->setChecked(false);
}

void FrmMain::tbrShowLogs_Click() {
  if (tbrButton[4]->isChecked()) {
    PiclstJob->hide();
    piclstLog->show();
    setWindowTitle(LogCountCaption(data_.logs));
    tbrButton[4]->setText(kHideLogs);
    tbrButton[4]->setToolTip(kHideLogs);
  } else {
    ShowJobList();
  }
}

// ---------------------------------------------------------------- options

void FrmMain::RefreshStartItems() {
  const QString other = QStringLiteral("（啟動的是另一個程式）");
  const QString tip = QStringLiteral("%1 啟動的是 %2，不是目前執行的 %3");
  const QString running = AbsolutePath(ProgramPath());
  const bool entryOther = AutostartNamesOtherProgram();
  MnuStart->setText(QStringLiteral("登入後自動執行") + (entryOther ? other : QString()));
  // The three values go into a single arg call, which replaces the markers in one pass; a path
  // that itself contains "%2" is therefore left as it is.
  MnuStart->setToolTip(entryOther ? tip.arg(AutostartEntryPath(), AutostartEntryProgram(), running)
                                  : QString());
  const bool unitOther = ServiceUnitNamesOtherProgram();
  mnuService->setText(QStringLiteral("以系統服務執行排程（systemd）") +
                      (unitOther ? other : QString()));
  mnuService->setToolTip(unitOther ? tip.arg(ServiceUnitPath(), ServiceUnitProgram(), running)
                                   : QString());
}

namespace {

// Asks whether a file that starts another program is to start this one; "no" leaves the
// click as it was (the item goes off).
bool AskToRewrite(const QString& what, const QString& named) {
  return Prompts().AskYesNo(
      QStringLiteral("%1啟動的是 %2，不是目前執行的 %3。\r\n\r\n要改為啟動目前執行的程式嗎？"
                     "選「否」則取消%1。")
          .arg(what, named.isEmpty() ? QStringLiteral("無法辨識的程式") : named,
               AbsolutePath(ProgramPath())),
      MsgIcon::Question);
}

}  // namespace

void FrmMain::MnuStart_Click() {
  // The click has already cleared the mark. If the entry starts another program, the user may have
  // meant to take it over and not to remove it; on yes the mark is set again, and the call below
  // then applies "on" for the running program.
  if (!MnuStart->isChecked() && AutostartNamesOtherProgram() &&
      AskToRewrite(QStringLiteral("登入後自動執行"), AutostartEntryProgram()))
    MnuStart->setChecked(true);
  ApplyStartWithSystem(MnuStart->isChecked());
  RefreshStartItems();
}

void FrmMain::mnuService_Click() {
  if (!mnuService->isChecked() && ServiceUnitNamesOtherProgram() &&
      AskToRewrite(QStringLiteral("以系統服務執行排程"), ServiceUnitProgram()))
    mnuService->setChecked(true);
  const ServiceUnitChange change = SetServiceUnit(mnuService->isChecked());
  // Read back from disk, because the change may have failed; the mark then shows what is really
  // there and not what was clicked.
  mnuService->setChecked(ServiceUnitExists());
  const QString path = ServiceUnitPath();
  switch (change.result) {
    // This handler writes the file and only shows the systemctl commands; the user has to run them
    // for the service to start or stop.
    case ServiceUnitChange::Result::Written:
      Prompts().ShowMessage(QStringLiteral("已寫入 %1。\r\n\r\n請執行下列指令啟用服務：\r\n"
                                           "systemctl --user daemon-reload\r\n"
                                           "systemctl --user enable --now quorvane.service")
                                .arg(path),
                            MsgIcon::Information);
      break;
    case ServiceUnitChange::Result::Removed:
      Prompts().ShowMessage(
          QStringLiteral("已移除 %1。\r\n\r\n服務若仍在執行，請執行下列指令停止：\r\n"
                         "systemctl --user disable --now quorvane.service\r\n"
                         "systemctl --user daemon-reload")
              .arg(path),
          MsgIcon::Information);
      break;
    case ServiceUnitChange::Result::Unwritable:
      Prompts().ShowMessage(
          QStringLiteral("程式或資料夾的路徑含有控制字元（例如換行），無法寫入 systemd 服務設定。"),
          MsgIcon::Exclamation);
      break;
    case ServiceUnitChange::Result::Failed:
      Prompts().ShowMessage(QStringLiteral("無法變更 %1\r\n%2").arg(path, change.error.text()),
                            MsgIcon::Critical);
      break;
  }
  // Comes after the change, so a remark about another program disappears once the file names this
  // one.
  RefreshStartItems();
}

void FrmMain::MnuStartMin_Click() { SetStartMinimizedOption(MnuStartMin->isChecked()); }

void FrmMain::mnuExcEnabled_Click() {
  data_.exclusions.ExclusionsEnabled = mnuExcEnabled->isChecked();
  // The rules can be edited only while exclusions are switched on.
  mnuExc->setEnabled(data_.exclusions.ExclusionsEnabled);
  SetExclusionsEnabledOption(data_.exclusions.ExclusionsEnabled);
}

void FrmMain::mnuExc_Click() {
  // A hook, when set, takes the place of the dialog. Otherwise the editor is a local object: exec
  // blocks until it closes, and it is destroyed on return.
  if (ShowExclusionEditor) {
    ShowExclusionEditor(this);
    return;
  }
  FrmExc editor(data_.exclusions, this);
  editor.exec();
}

void FrmMain::mnuResAll_Click(int index) {
  if (index >= 0 && index < 2) mnuResAll[index]->setChecked(true);
  data_.runs.RestoreMode = index;
}

void FrmMain::mnuZipComp_Click(int index) {
  if (index >= 0 && index < 3) mnuZipComp[index]->setChecked(true);
  // Kept in data_.runs only and not written as an option, which is why BuildProgramMenu sets its
  // starting value.
  data_.runs.CompressLevel = index;
}

void FrmMain::mnuSetPriority_Click(int index) {
  if (index < 0 || index >= 6) return;
  mnuSetPriority[index]->setChecked(true);
  // Choosing the current priority again changes nothing, so the option is not written. The mark is
  // set before this test, so it is right in either case.
  if (index == BackupPriority) return;
  BackupPriority = index;
  SetProcessPriorityOption(index);
}

void FrmMain::mnuShortcut_Click() {
  const bool wasRunning = TimerMin->isActive();
  // The timer stands still while the window is open, as the window works with the job table.
  // Afterwards it is started again only if it was running before, so a scheduler that was off
  // stays off.
  TimerMin->stop();
  if (ShowShortcutWindow) {
    ShowShortcutWindow(this);
  } else {
    FrmShortcut window(data_.JobTable, data_.jobFile, this);
    window.exec();
  }
  if (wasRunning) SetSchedulerEnabled(true);
}

namespace {

// The package installs the README beside its copyright file: <prefix>/share/doc/quorvane/.
QString ReadmePath() {
  // Follows from where the program lies: with /usr/bin it gives /usr/share/doc/quorvane/README.md.
  // cleanPath folds the "bin/.." away, so the message on failure shows a readable path.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/doc/quorvane/README.md"));
}

}  // namespace

void FrmMain::mnuReadme_Click() {
  const QString path = ReadmePath();
  const SysError error = ShellOpen(path);
  if (error.ok()) return;
  Prompts().ShowMessage(QStringLiteral("無法開啟說明文件 %1\r\n%2\r\n\r\n"
                                       "安裝套件後也可在終端機執行 man quorvane 閱讀手冊頁。")
                            .arg(path, error.text()),
                        MsgIcon::Exclamation);
}

void FrmMain::mnuManual_Click() {
  // Needs a desktop program registered for man: addresses; without one, the message names the
  // command for the terminal.
  if (ShellOpenUrl(QStringLiteral("man:quorvane")).ok()) return;
  Prompts().ShowMessage(
      QStringLiteral("桌面沒有開啟手冊頁的程式。請在終端機執行 man quorvane 閱讀手冊頁。"),
      MsgIcon::Information);
}

void FrmMain::mnuAbout_Click() {
  QMessageBox::about(
      this, kMessageTitle,
      kMessageTitle + QLatin1Char('\n') + QStringLiteral("非常方便好用的資料備份工具"));
}

// ---------------------------------------------------------------- log list

void FrmMain::SyncLogSelection() {
  LogList& list = data_.logs;
  list.Selected().assign(list.Rows().size(), false);
  for (int row : piclstLog->SelectedRows())
    if (row < static_cast<int>(list.Selected().size()))
      list.Selected()[static_cast<size_t>(row)] = true;
}

void FrmMain::lstLog_DbClick() {
  const int row = piclstLog->SelectedRow();
  if (logModel_->rowCount() == 0 || row < 0) return;
  // Column 7 holds the log's file name. It is read through the model, so the width of 0 it has in
  // kLogWidths does not matter.
  OpenLog(logModel_->index(row, 7).data().toString());
}

void FrmMain::lstLog_RightClick(const QPoint& globalPos) { mnuLogDisplay->popup(globalPos); }

// Returns true for a key it has dealt with and false for the others. Delete and Enter go through
// the same methods as the menu command and the double-click, so both ways behave alike.
bool FrmMain::lstLog_NotifyKeyDown(int key) {
  switch (key) {
    case Qt::Key_Delete:
      mnu_LogDisplay_1_Click(7);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      lstLog_DbClick();
      return true;
    case Qt::Key_A:
      piclstLog->SetAllSelected(true);
      return true;
    case Qt::Key_N:
      piclstLog->SetAllSelected(false);
      return true;
    default:
      return false;
  }
}

void FrmMain::mnu_LogDisplay_1_Click(int index) {
  if (index >= 0 && index <= 3) {
    mnu_LogDisplay_1[index]->setChecked(true);
    // Unlike the job list's view, this choice is not stored, so the log list starts in details
    // again.
    piclstLog->SetView(index);
  } else if (index == 5) {
    piclstLog->SetGridLines(mnu_LogDisplay_1[5]->isChecked());
  } else if (index == 7) {
    // Must come before the deletion: DeleteSelectedLogs is given only the list and knows nothing
    // of the view's selection.
    SyncLogSelection();
    const QString caption = DeleteSelectedLogs(data_.logs);
    if (!caption.isEmpty()) setWindowTitle(caption);
  } else if (index == 8) {
    const QString caption =
        ClearAllLogs(data_.logs, data_.runLog.IsOpen() ? data_.runLog.FilePath() : QString());
    // An empty caption leaves the window title as it is.
    if (!caption.isEmpty()) setWindowTitle(caption);
  }
}

void FrmMain::mnuLogRestrictions_Click(int index) {
  if (index < 0 || index > 4) return;
  mnuLogRestrictions[index]->setChecked(true);
  // The index goes to the list, where it takes effect in this session, and to the options, where
  // it is stored. Index 2, for instance, is the entry that names 300 logs.
  data_.logs.SetRestrictionIndex(index);
  SetLogRestrictionsOption(index);
}

}  // namespace qv::ui
