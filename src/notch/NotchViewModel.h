#pragma once

#include "NotchLayout.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class PelloState;
class PelloSettings;
struct PanelActions;

// What the notch view shows, derived from the shared state and two settings. The view binds to it and
// changes state only through the invokables below.
class NotchViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the notch window or the design snapshots")
    Q_PROPERTY(PelloState *state READ state CONSTANT)
    Q_PROPERTY(PelloSettings *settings READ settings CONSTANT)
    Q_PROPERTY(double notchWidth READ notchWidth CONSTANT)
    Q_PROPERTY(double notchHeight READ notchHeight CONSTANT)
    Q_PROPERTY(QString form READ formName NOTIFY formChanged)
    Q_PROPERTY(double formWidth READ formWidth NOTIFY formChanged)
    Q_PROPERTY(double formHeight READ formHeight NOTIFY formChanged)
    Q_PROPERTY(double topRadius READ topRadius NOTIFY formChanged)
    Q_PROPERTY(double bottomRadius READ bottomRadius NOTIFY formChanged)
    Q_PROPERTY(bool big READ big NOTIFY formChanged)
    Q_PROPERTY(QString logoPhase READ logoPhase NOTIFY detailsChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY detailsChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY detailsChanged)
    Q_PROPERTY(bool showsKeyHint READ showsKeyHint NOTIFY detailsChanged)
    Q_PROPERTY(QString detailText READ detailText NOTIFY detailsChanged)
    Q_PROPERTY(QColor detailColor READ detailColor NOTIFY detailsChanged)
    Q_PROPERTY(bool dictating READ dictating NOTIFY detailsChanged)
    Q_PROPERTY(QRectF menuArea READ menuArea WRITE setMenuArea NOTIFY menuAreaChanged)
public:
    NotchViewModel(PelloState &state, PelloSettings &settings, NotchLayout layout, PanelActions *actions,
                   QObject *parent = nullptr);

    [[nodiscard]] PelloState *state() const { return &m_state; }
    [[nodiscard]] PelloSettings *settings() const { return &m_settings; }
    [[nodiscard]] const NotchLayout &layout() const { return m_layout; }
    [[nodiscard]] double notchWidth() const { return m_layout.notch().width(); }
    [[nodiscard]] double notchHeight() const { return m_layout.notch().height(); }

    [[nodiscard]] NotchLayout::Form form() const { return m_form; }
    [[nodiscard]] QString formName() const { return NotchLayout::name(m_form); }
    [[nodiscard]] QSizeF formSize() const { return m_layout.size(m_form); }
    [[nodiscard]] double formWidth() const { return formSize().width(); }
    [[nodiscard]] double formHeight() const { return formSize().height(); }
    [[nodiscard]] double topRadius() const { return NotchLayout::radii(m_form).top; }
    [[nodiscard]] double bottomRadius() const { return NotchLayout::radii(m_form).bottom; }
    [[nodiscard]] bool big() const { return NotchLayout::isBig(m_form); }

    // The phase, with an idle phase while acting counted as thinking.
    [[nodiscard]] QString logoPhase() const;
    // Empty when there is none.
    [[nodiscard]] QString statusLabel() const;
    [[nodiscard]] QColor statusColor() const;
    // Idle and not acting: the row of key caps instead of a text.
    [[nodiscard]] bool showsKeyHint() const;
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] QColor detailColor() const;
    [[nodiscard]] bool dictating() const;

    // Where the context menu is drawn, in the view's coordinates; empty while it is closed. The view
    // reports it so that the window lets the pointer reach the menu beyond the notch's shape.
    [[nodiscard]] QRectF menuArea() const { return m_menuArea; }
    void setMenuArea(const QRectF &area);
    [[nodiscard]] bool menuOpen() const { return !m_menuArea.isEmpty(); }
    // Asks the view to close the context menu (a click went elsewhere on the desktop).
    void closeMenu() { Q_EMIT menuCloseRequested(); }

    Q_INVOKABLE void openChat();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void closePanel();
    Q_INVOKABLE void quit();

    static QColor failureColor() { return QColor(255, 138, 138); }

Q_SIGNALS:
    void formChanged();
    void detailsChanged();
    void menuAreaChanged();
    void menuCloseRequested();

private:
    void updateForm();

    PelloState &m_state;
    PelloSettings &m_settings;
    NotchLayout m_layout;
    PanelActions *m_actions;
    NotchLayout::Form m_form = NotchLayout::Form::Closed;
    QRectF m_menuArea;
};
