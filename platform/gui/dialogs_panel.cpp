// The file dialog with panels of the program's own: a form of the layer holding Qt's own file dialog
// as a child widget in its placeholder rectangle.
#include "platform/gui/dialogs.h"

#include "platform/gui/wininternal.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

namespace {

// Set by Run just before OnInitDone and cleared by its cleanup, so Running() gives null while the
// form is still being built and again once it has gone.
TPanelFileDialog* RunningPanelDialog = nullptr;

} // namespace

// Qt's file dialog as the standard controls: OK asks the owner first, and the notifications that a
// user's clicks raise can be raised on the owner's behalf (ChooseFile, ChooseFilter).
class TPanelFileDialog::TStandard : public QFileDialog {
public:
    TStandard(TPanelFileDialog* AOwner, QWidget* Parent) : QFileDialog(Parent), Owner(AOwner) {
        // A dialog is made a window of its own whatever flags it is given: made a plain child here.
        setWindowFlags(Qt::Widget);
        // The lookups of "fileNameEdit", "sidebar" and "treeView" need Qt's own widgets; a native
        // dialog has none of them and could not sit inside the form.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setSizeGripEnabled(false);
    }
    // The OK button and PressOK both come through here. When OkPressed returns false the base
    // accept is skipped and the dialog stays open. The base may still refuse afterwards, for
    // instance when the user declines an overwrite, so OnFileOk can run more than once per Run.
    void accept() override {
        if (Owner->OkPressed()) QFileDialog::accept();
    }
    void ReportCurrent(const QString& Path) { emit currentChanged(Path); }
    void ReportFilter(const QString& Filter) { emit filterSelected(Filter); }
    QLineEdit* NameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    TPanelFileDialog* Owner;
    // The filter strings exactly as given to Qt, in order: the entry at i is file type i + 1. The
    // filterSelected handler finds the index by searching for the text here.
    QStringList Filters;
};

TPanelFileDialog::TPanelFileDialog(bool Save) : FSave(Save) {}

TPanelFileDialog::~TPanelFileDialog() = default;

// Only Run reads these values, so a call while the dialog shows takes effect at the next Run.
void TPanelFileDialog::SetTemplate(int ClientWidth, int ClientHeight, const TRect& Placeholder) {
    FClientWidth = ClientWidth;
    FClientHeight = ClientHeight;
    FPlaceholder = Placeholder;
}

TPanelFileDialog* TPanelFileDialog::Running() {
    return RunningPanelDialog;
}

TRect TPanelFileDialog::GetStaticRect() const {
    // FStatic keeps the last run's rectangle, so the form's existence decides whether it counts.
    return FForm != nullptr ? FStatic : TRect{0, 0, 0, 0};
}

AnsiString TPanelFileDialog::GetSpec() const {
    if (FStandard == nullptr) return AnsiString();
    QLineEdit* e = FStandard->NameField();
    return e != nullptr ? Winint::AnsiOfQt(e->text()) : AnsiString();
}

void TPanelFileDialog::SetSpec(const AnsiString& Value) {
    if (FStandard == nullptr) return;
    if (QLineEdit* e = FStandard->NameField()) e->setText(Winint::QtOfAnsi(Value));
}

// Text in the name field wins over the selected file: in folder C:/Docs, "sub/../a.txt" gives
// C:/Docs/a.txt. A blank field gives the last path reported by currentChanged, and outside Run the
// preset name comes back. No default extension is added here.
AnsiString TPanelFileDialog::GetFilePath() const {
    if (FStandard == nullptr) return FFileName;
    QLineEdit* e = FStandard->NameField();
    const QString text = e != nullptr ? e->text().trimmed() : QString();
    if (text.isEmpty()) return FCurrent;
    const QString path = QDir::isAbsolutePath(text) ? text : FStandard->directory().absoluteFilePath(text);
    return Winint::AnsiOfQt(QDir::cleanPath(path));
}

void TPanelFileDialog::SetRunningDefaultExt(const AnsiString& Value) {
    if (FStandard != nullptr) FStandard->setDefaultSuffix(Winint::QtOfAnsi(Value));
}

void TPanelFileDialog::ChooseFile(const AnsiString& Path) {
    if (FStandard == nullptr) return;
    const QString path = Winint::QtOfAnsi(Path);
    FStandard->selectFile(path);
    // The list puts the clicked file's name into the name field, also while the field has the focus
    // (where selectFile leaves it alone).
    if (QLineEdit* e = FStandard->NameField()) e->setText(QFileInfo(path).fileName());
    // Raised last, so that OnSelChange finds the new name already in the field. If selectFile has
    // raised the signal for this same path, Run's handler sees it equal to FCurrent and drops the
    // repeat.
    FStandard->ReportCurrent(path);
}

void TPanelFileDialog::ChooseFilter(int Index) {
    if (FStandard == nullptr || Index < 1 || Index > FStandard->Filters.size()) return;
    const QString f = FStandard->Filters[Index - 1];
    FStandard->selectNameFilter(f);
    // selectNameFilter does not emit filterSelected itself; without this call FFilterIndex would
    // keep its old value and OnTypeChange would not run.
    FStandard->ReportFilter(f);
}

void TPanelFileDialog::TypeFileName(const AnsiString& Text) {
    SetSpec(Text);
}

void TPanelFileDialog::PressOK() {
    if (FStandard != nullptr) FStandard->accept();
}

void TPanelFileDialog::PressCancel() {
    if (FStandard != nullptr) FStandard->reject();
}

void TPanelFileDialog::FilterPicked(int Index) {
    // A filter text not found in Filters arrives as 0 (indexOf's -1, plus 1) and is ignored.
    if (Index < 1) return;
    FFilterIndex = Index;
    if (OnTypeChange) OnTypeChange();
}

// Rebuilds FFiles and the extension flag on each attempt, since an OK that was refused may be
// followed by another with a different choice. Both are ready before OnFileOk runs, so the handler
// can read them.
bool TPanelFileDialog::OkPressed() {
    FFiles.clear();
    for (const QString& f : FStandard->selectedFiles())
        FFiles.push_back(Winint::AnsiOfQt(f));
    if (FFiles.empty()) return false;
    FOptions.Exclude(ofExtensionDifferent);
    if (!FDefaultExt.empty()) {
        // Only the first file is compared, without regard to case and by its last extension: with
        // DefaultExt "txt", "a.TXT" matches, while "a.doc" and "a.txt.gz" set the flag.
        const QString suffix = QFileInfo(Winint::QtOfAnsi(FFiles.front())).suffix();
        if (suffix.compare(Winint::QtOfAnsi(FDefaultExt), Qt::CaseInsensitive) != 0)
            FOptions.Include(ofExtensionDifferent);
    }
    return OnFileOk ? OnFileOk() : true;
}

bool TPanelFileDialog::Run() {
    FFiles.clear();
    FCurrent.clear();
    FForm = std::make_unique<TForm>(nullptr);
    TForm* form = FForm.get();
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(!FTitle.empty() ? FTitle : FSave ? AnsiString("Save As") : AnsiString("Open"));
    // The window must exist before the form is shown, because its widget becomes the parent of the
    // standard controls.
    form->HandleNeeded();
    HWND wnd = Winint::Valid(form->GetHandle());

    auto* standard = new TStandard(this, wnd->Widget);
    FStandard = standard;
    // The standard controls are deleted before the form: they are a child of its widget, and Qt
    // deletes children with their parent, which would leave FStandard dangling. FFiles,
    // FFilterIndex and FOptions are plain members and stay readable after Run.
    TScopeFinally cleanup([this] {
        RunningPanelDialog = nullptr;
        delete FStandard;
        FStandard = nullptr;
        FForm.reset();
    });
    standard->setAcceptMode(FSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save target need not exist, so saving takes any name. For opening, multiple selection is
    // tested first and requires existing files even without ofFileMustExist.
    if (FSave)
        standard->setFileMode(QFileDialog::AnyFile);
    else if (FOptions.Contains(ofAllowMultiSelect))
        standard->setFileMode(QFileDialog::ExistingFiles);
    else if (FOptions.Contains(ofFileMustExist))
        standard->setFileMode(QFileDialog::ExistingFile);
    else
        standard->setFileMode(QFileDialog::AnyFile);
    standard->setOption(QFileDialog::DontConfirmOverwrite, !(FSave && FOptions.Contains(ofOverwritePrompt)));
    standard->setOption(QFileDialog::DontResolveSymlinks, FOptions.Contains(ofNoDereferenceLinks));
    // Added to the present filter flags, since setting Hidden alone would drop the flags that
    // admit files and folders.
    if (FOptions.Contains(ofForceShowHidden)) standard->setFilter(standard->filter() | QDir::Hidden);
    if (!FDefaultExt.empty()) standard->setDefaultSuffix(Winint::QtOfAnsi(FDefaultExt));
    for (const AnsiString& f : Dialogs::QtNameFilters(FFilter))
        standard->Filters << Winint::QtOfAnsi(f);
    if (!standard->Filters.isEmpty()) {
        standard->setNameFilters(standard->Filters);
        // With three types, an index of 0 becomes 1 and 9 becomes 3. The clamp needs at least one
        // type, as its upper bound would otherwise lie below 1.
        FFilterIndex = std::clamp(FFilterIndex, 1, static_cast<int>(standard->Filters.size()));
        standard->selectNameFilter(standard->Filters[FFilterIndex - 1]);
    }
    // The folder comes before the file: a relative FFileName is then looked up in it, and an
    // absolute one moves the dialog on to its own folder.
    if (!FInitialDir.empty()) standard->setDirectory(Winint::QtOfAnsi(FInitialDir));
    if (!FFileName.empty()) standard->selectFile(Winint::QtOfAnsi(FFileName));
    if (!FShowPlacesBar)
        if (auto* bar = standard->findChild<QWidget*>(QStringLiteral("sidebar"))) bar->hide();
    // In the detailed list the size, type and date columns fit what they show, so that a size reads
    // "183 KiB" rather than an elided "18...", and the name takes the width that is left.
    if (auto* details = standard->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    // The placeholder grows to what the standard controls need; the window by as much, so that the
    // program's panels keep their places beside and under it.
    const QSize need = standard->sizeHint().expandedTo(standard->minimumSizeHint());
    // With the default template the placeholder is 417 by 235; controls needing 600 by 400 give
    // growth of 183 and 165, and a client area of 756 by 459. A placeholder that is already large
    // enough is never shrunk.
    const int growX = std::max(0, need.width() - FPlaceholder.Width());
    const int growY = std::max(0, need.height() - FPlaceholder.Height());
    FStatic = FPlaceholder;
    FStatic.Right += growX;
    FStatic.Bottom += growY;
    form->SetClientWidth(FClientWidth + growX);
    form->SetClientHeight(FClientHeight + growY);
    // FStatic is in client coordinates but a child widget is placed relative to its parent widget,
    // hence the added client origin. The form's resize handler holds a copy of this lambda, so it
    // checks that the controls and the window still exist.
    auto place = [this, wnd] {
        if (FStandard == nullptr || Winint::Valid(wnd) == nullptr) return;
        const QPoint client = QPoint(wnd->ClientRect.Left, wnd->ClientRect.Top) - Winint::WidgetOffset(wnd);
        FStandard->setGeometry(client.x() + FStatic.Left, client.y() + FStatic.Top, FStatic.Width(),
                               FStatic.Height());
    };
    place();
    form->SetOnResize([place](TObject*) { place(); });
    standard->show();

    // Connected only after the setup above, so that presetting the folder, file and filter does
    // not call the program's handlers.
    QObject::connect(standard, &QFileDialog::currentChanged, standard, [this](const QString& Path) {
        const AnsiString p = Winint::AnsiOfQt(Path);
        if (p == FCurrent) return;
        FCurrent = p;
        Winint::Guarded([this] {
            if (OnSelChange) OnSelChange();
        });
    });
    QObject::connect(standard, &QFileDialog::directoryEntered, standard, [this](const QString&) {
        Winint::Guarded([this] {
            if (OnFolderChange) OnFolderChange();
        });
    });
    QObject::connect(standard, &QFileDialog::filterSelected, standard, [this](const QString& Filter) {
        const int i = static_cast<int>(FStandard->Filters.indexOf(Filter)) + 1;
        Winint::Guarded([this, i] { FilterPicked(i); });
    });
    // The standard controls run no modal loop of their own; their OK or Cancel ends the form's
    // ShowModal through its modal result.
    QObject::connect(standard, &QDialog::finished, standard, [this](int Result) {
        if (FForm != nullptr) FForm->SetModalResult(Result == QDialog::Accepted ? mrOk : mrCancel);
    });

    RunningPanelDialog = this;
    // Runs with the controls placed and Running() set, so the handler can use GetStaticRect and
    // parent its panels to the form. Focus goes to the name field afterwards, whatever the handler
    // focused.
    if (OnInitDone) OnInitDone();
    if (QLineEdit* e = standard->NameField()) e->setFocus();
    const TModalResult r = form->ShowModal();
    // The form and the controls still exist here, so the handler can read the panels and GetSpec;
    // cleanup follows on return.
    if (OnClose) OnClose();
    return r == mrOk;
}
