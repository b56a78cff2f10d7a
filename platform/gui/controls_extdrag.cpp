// Drags to other programs through the window system's drag and drop.
#include "platform/gui/controls.h"

#include "platform/gui/wininternal.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>

namespace Controls {

int DragToOtherPrograms(TControl* Source, const std::vector<std::pair<std::string, std::string>>& Data,
                        int AllowedEffects) {
    if (Source == nullptr || Data.empty()) return ExternalDropNone;
    // The drag starts from the top-level window the source shows in.
    TWinControl* win = dynamic_cast<TWinControl*>(Source);
    if (win == nullptr) win = Source->GetParent();
    if (win == nullptr) return ExternalDropNone;
    HWND top = Winint::TopLevelOf(Winint::Valid(win->GetHandle()));
    if (top == nullptr || top->Widget == nullptr) return ExternalDropNone;
    Qt::DropActions actions;
    if ((AllowedEffects & ExternalDropCopy) != 0) actions |= Qt::CopyAction;
    if ((AllowedEffects & ExternalDropMove) != 0) actions |= Qt::MoveAction;
    if ((AllowedEffects & ExternalDropLink) != 0) actions |= Qt::LinkAction;
    if (actions == Qt::IgnoreAction) return ExternalDropNone;
    // The window system's drag ends when the button is released: without a button held there is no
    // drag to follow (and the window system would wait for a release that never comes).
    if (Winint::RealWindowSystem() && QGuiApplication::mouseButtons() == Qt::NoButton)
        return ExternalDropNone;
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : Data)
        mime->setData(QString::fromStdString(type),
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The layer's own capture would keep the mouse from the window system's drag.
    Windows::ReleaseCapture();
    QDrag drag(top->Widget);
    drag.setMimeData(mime);
    switch (drag.exec(actions)) {
    case Qt::CopyAction:
        return ExternalDropCopy;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return ExternalDropMove;
    case Qt::LinkAction:
        return ExternalDropLink;
    default:
        return ExternalDropNone;
    }
}

} // namespace Controls
