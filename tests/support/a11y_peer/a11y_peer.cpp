// Another application for the host's desktop tests: shows the window its arguments describe, publishes
// its accessibility tree, and obeys one command a line on standard input:
//   rename <title> · move <x> <y> · resize <width> <height> · minimise · restore · raise · close · quit
// It prints "ready <window id> <other window ids...>" once its windows are shown, its main window first.
#include "support/x11_activation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTextStream>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <unistd.h>
#include <cstdio>

namespace {

// Gives Qt's own X11 connection, or null when the application does not run on the xcb platform. Qt
// owns it, so callers must not disconnect it.
xcb_connection_t* peerConnection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Looks up an atom with a blocking round trip to the X server. The 0 argument lets the server
// create a name it does not know yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t peerAtom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    // The reply is allocated with malloc and belongs to the caller; freeing a null one does
    // nothing.
    std::free(reply);
    return value;
}

// Replaces the window's EWMH type with a single atom built from the option's text: "dock" becomes
// _NET_WM_WINDOW_TYPE_DOCK. An empty type leaves whatever Qt has set. Call it before the window is
// shown, since window managers read the type when the window is mapped.
void setWindowType(QWidget* window, const QString& type) {
    xcb_connection_t* connection = peerConnection();
    if (!connection || type.isEmpty()) {
        return;
    }
    const xcb_atom_t kind = peerAtom(connection, "_NET_WM_WINDOW_TYPE_" + type.toUpper().toLatin1());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        peerAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &kind);
    // xcb queues requests on the client side, so without a flush the change could sit unsent.
    xcb_flush(connection);
}

// Qt shows the application's name for an empty title, so an empty one is written by hand.
void clearWindowTitle(QWidget* window) {
    xcb_connection_t* connection = peerConnection();
    if (!connection) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Writes zero elements of 8 bits, which leaves the property present but empty. Both the UTF-8
    // name and the older WM_NAME below are emptied, since a reader that finds no text in one may
    // fall back to the other.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, peerAtom(connection, "_NET_WM_NAME"),
                        peerAtom(connection, "UTF8_STRING"), 8, 0, "");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection);
}

// Three nested groups around the fields, so the entry field sits four levels below the window.
QWidget* buildPeerContent(QWidget* window) {
    // Installs the layout on the window itself; addPeerLabels later appends to it through
    // window->layout().
    auto* layout = new QVBoxLayout(window);
    auto* outer = new QGroupBox(QStringLiteral("Outer group"), window);
    auto* middle = new QGroupBox(QStringLiteral("Middle group"), outer);
    auto* inner = new QGroupBox(QStringLiteral("Inner group"), middle);
    auto* field = new QLineEdit(QStringLiteral("Field text"), inner);
    field->setAccessibleName(QStringLiteral("Deep field"));
    auto* password = new QLineEdit(QStringLiteral("hunter2"), inner);
    // This echo mode also makes Qt flag the field as a password edit in its accessible state.
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password field"));
    auto* notes = new QPlainTextEdit(QStringLiteral("First line\nSecond line"), window);
    notes->setAccessibleName(QStringLiteral("Notes"));
    (new QVBoxLayout(inner))->addWidget(field);
    // Relies on the line before, which gave the inner group its layout; the call would go through
    // a null pointer otherwise.
    inner->layout()->addWidget(password);
    (new QVBoxLayout(middle))->addWidget(inner);
    (new QVBoxLayout(outer))->addWidget(middle);
    layout->addWidget(outer);
    layout->addWidget(notes);
    return field;
}

// Labels for the capture tests: `nesting` group boxes deep, each label one accessible with its text;
// numbered ones in a scroll area, so a thousand of them still fit the window.
void addPeerLabels(QWidget* window, const QStringList& texts, int nesting, int numbered,
                   const QString& blankField) {
    // The window must already have a layout, as each step adds to parent->layout() unchecked. With
    // a nesting of 2, "Group 1" goes into the window, "Group 2" into "Group 1" and the labels into
    // "Group 2"; with 0 the labels go straight into the window.
    QWidget* parent = window;
    for (int level = 1; level <= nesting; ++level) {
        auto* group = new QGroupBox(QStringLiteral("Group %1").arg(level), parent);
        parent->layout()->addWidget(group);
        // The new group needs its own layout before the next level or the labels can be added to
        // it.
        new QVBoxLayout(group);
        parent = group;
    }
    for (const QString& text : texts) {
        auto* shown = new QLabel(text, parent);
        // Without fallback fonts: laying out a label of thousands of emoji through the colour emoji font
        // decodes its bitmaps again and again, and took the peer seconds (past the tests' waits on a
        // loaded machine) before it showed its window.
        QFont font = shown->font();
        font.setStyleStrategy(QFont::NoFontMerging);
        shown->setFont(font);
        // Long text wraps downwards instead of forcing the window wider.
        shown->setWordWrap(true);
        parent->layout()->addWidget(shown);
    }
    if (numbered > 0) {
        // The numbered labels go into the window, outside the nested groups, whatever the nesting.
        auto* scroll = new QScrollArea(window);
        auto* list = new QWidget(scroll);
        auto* listLayout = new QVBoxLayout(list);
        for (int i = 1; i <= numbered; ++i) {
            listLayout->addWidget(new QLabel(QStringLiteral("Label %1").arg(i), list));
        }
        // Set after the layout is filled, because the scroll area sizes the widget from its size
        // hint at this point.
        scroll->setWidget(list);
        window->layout()->addWidget(scroll);
    }
    // The option's value is both the switch and the accessible name. The field's own text is
    // nothing but whitespace, so its name is what tells it apart.
    if (!blankField.isEmpty()) {
        auto* field = new QLineEdit(QStringLiteral("  \n  "), window);
        field->setAccessibleName(blankField);
        window->layout()->addWidget(field);
    }
}

// Needs a running QApplication, as pixmaps do. A size of 0, which toInt() also gives for text that
// is no number, makes a null pixmap and so an empty icon.
QIcon solidIcon(int size, const QColor& colour) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

}  // namespace

// Order matters here: the environment is settled before QApplication exists, the windows are built
// and shown, the input notifier is connected, and the ready line goes out last before the event
// loop starts.
int main(int argc, char** argv) {
    bool accessibilityOff = false;
    // Scans the raw arguments by hand, because Qt reads these variables while QApplication is
    // constructed, before the parser can run.
    for (int i = 1; i < argc; ++i) {
        accessibilityOff |= qstrcmp(argv[i], "--accessibility-off") == 0;
    }
    if (accessibilityOff) {
        // Without a session bus Qt cannot find the accessibility bus and publishes nothing.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        // Either variable may be inherited from the parent process: the first names the
        // accessibility bus directly, the second turns publishing on regardless of the desktop's
        // setting.
        qunsetenv("AT_SPI_BUS_ADDRESS");
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    } else {
        // Qt otherwise publishes its tree just when the desktop reports that assistive technology
        // is in use.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    // Overrides any inherited platform, since window types, empty titles and the printed ids all
    // depend on X11 windows.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuilloxPeer"));

    QCommandLineParser parser;
    const QCommandLineOption title(QStringLiteral("caption"), QStringLiteral("Window title."),
                                   QStringLiteral("text"), QStringLiteral("Peer Window"));
    const QCommandLineOption second(QStringLiteral("second"), QStringLiteral("Title of a second window."),
                                    QStringLiteral("text"));
    const QCommandLineOption dialog(QStringLiteral("dialog"),
                                    QStringLiteral("Show a dialog above the window."));
    const QCommandLineOption noMaximize(QStringLiteral("no-maximize"), QStringLiteral("No maximise button."));
    const QCommandLineOption type(QStringLiteral("type"), QStringLiteral("EWMH window type."),
                                  QStringLiteral("kind"));
    const QCommandLineOption colour(QStringLiteral("colour"), QStringLiteral("Background."),
                                    QStringLiteral("name"), QStringLiteral("#f0f0f0"));
    const QCommandLineOption iconSize(QStringLiteral("icon-size"), QStringLiteral("Window icon size."),
                                      QStringLiteral("pixels"));
    const QCommandLineOption geometry(QStringLiteral("geometry"), QStringLiteral("x,y,width,height."),
                                      QStringLiteral("rect"), QStringLiteral("200,150,480,360"));
    // Already acted on above; it is declared so that the parser accepts it instead of exiting with
    // an unknown option error.
    const QCommandLineOption accessibility(QStringLiteral("accessibility-off"),
                                           QStringLiteral("Publish no tree."));
    const QCommandLineOption empty(QStringLiteral("empty"), QStringLiteral("Only the background colour."));
    const QCommandLineOption label(QStringLiteral("label"), QStringLiteral("A label with this text."),
                                   QStringLiteral("text"));
    const QCommandLineOption labelFile(QStringLiteral("label-file"),
                                       QStringLiteral("A label with the text of this UTF-8 file."),
                                       QStringLiteral("path"));
    const QCommandLineOption labelCount(
        QStringLiteral("labels"), QStringLiteral("This many numbered labels."), QStringLiteral("count"));
    const QCommandLineOption nesting(QStringLiteral("nest"), QStringLiteral("Group boxes around the labels."),
                                     QStringLiteral("depth"), QStringLiteral("0"));
    const QCommandLineOption blankField(QStringLiteral("blank-field"),
                                        QStringLiteral("A field of blanks with this accessible name."),
                                        QStringLiteral("name"));
    parser.addOptions({title, second, dialog, noMaximize, type, colour, iconSize, geometry, accessibility,
                       empty, label, labelFile, labelCount, nesting, blankField});
    parser.process(application);

    QWidget window;
    if (parser.isSet(noMaximize)) {
        // CustomizeWindowHint drops the default decorations, so each wanted one is listed and the
        // maximise button is left out.
        window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    }
    window.setWindowTitle(parser.value(title));
    // The selector matches by object name, so the background applies to this window and its child
    // widgets keep their own.
    window.setStyleSheet(QStringLiteral("QWidget#peerWindow { background: %1; }").arg(parser.value(colour)));
    window.setObjectName(QStringLiteral("peerWindow"));
    const QStringList frame = parser.value(geometry).split(QLatin1Char(','));
    // The default "200,150,480,360" splits into four parts; any other number of parts leaves the
    // geometry to Qt, and a part that is no number counts as 0.
    if (frame.size() == 4) {
        window.setGeometry(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
    }
    if (parser.isSet(iconSize)) {
        window.setWindowIcon(solidIcon(parser.value(iconSize).toInt(), QColor(parser.value(colour))));
    }
    if (parser.isSet(empty)) {
        // Even an empty window gets a layout, because addPeerLabels adds to it without a check.
        new QVBoxLayout(&window);
    } else {
        buildPeerContent(&window);
    }
    // Labels given as text come before those read from files, whatever their order on the command
    // line. A file that cannot be opened still yields an empty label.
    QStringList labelTexts = parser.values(label);
    for (const QString& path : parser.values(labelFile)) {
        QFile file(path);
        labelTexts.append(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }
    addPeerLabels(&window, labelTexts, parser.value(nesting).toInt(), parser.value(labelCount).toInt(),
                  parser.value(blankField));
    // Comes after the geometry and content are set, because it freezes the size of that moment; a
    // later resize command cannot change it.
    if (parser.isSet(noMaximize)) {
        // A window that cannot change size cannot be maximised either.
        window.setFixedSize(window.size());
    }
    // Asking for the id creates the native window, so its type can be set before it is first
    // mapped.
    window.winId();
    setWindowType(&window, parser.value(type));
    window.show();

    // Declared even when not asked for, because the command handler and the ready line refer to
    // it; it then stays hidden and both pass over it.
    QWidget secondWindow;
    if (parser.isSet(second)) {
        secondWindow.setWindowTitle(parser.value(second));
        secondWindow.setGeometry(700, 200, 320, 240);
        buildPeerContent(&secondWindow);
        secondWindow.show();
    }
    // A child of the main window that also lives on the stack: declared later, it is destroyed
    // first and leaves its parent, so the parent does not delete it again.
    QDialog peerDialog(&window);
    if (parser.isSet(dialog)) {
        peerDialog.setWindowTitle(QStringLiteral("Peer Dialog"));
        peerDialog.resize(240, 120);
        peerDialog.show();
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Runs from the event loop when standard input has data, so the widgets are touched on the
    // main thread. The captured locals stay valid because main remains in exec() while it can
    // fire.
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[1024];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer) - 1);
        // End of input or a read error ends the peer, so it does not outlive a test that closes
        // the pipe.
        if (count <= 0) {
            QApplication::quit();
            return;
        }
        const QStringList lines =
            QString::fromUtf8(buffer, count).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One read may bring several commands; they run in order and each gets its own answer.
        for (const QString& line : lines) {
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString rest = line.section(QLatin1Char(' '), 1);
            // A "-second" suffix picks the second window. For "move-second 10 20" the command is
            // "move-second", the rest "10 20" and the verb "move". While the second window is not
            // visible, the suffix is ignored and the main window is the target.
            QWidget* target = secondWindow.isVisible() && command.endsWith(QLatin1String("-second"))
                                  ? &secondWindow
                                  : &window;
            const QString verb = command.section(QLatin1Char('-'), 0, 0);
            if (verb == QLatin1String("rename") && rest.isEmpty()) {
                clearWindowTitle(target);
            } else if (verb == QLatin1String("rename")) {
                target->setWindowTitle(rest);
            } else if (verb == QLatin1String("move")) {
                target->move(rest.section(QLatin1Char(' '), 0, 0).toInt(),
                             rest.section(QLatin1Char(' '), 1, 1).toInt());
            } else if (verb == QLatin1String("resize")) {
                target->resize(rest.section(QLatin1Char(' '), 0, 0).toInt(),
                               rest.section(QLatin1Char(' '), 1, 1).toInt());
            } else if (verb == QLatin1String("minimise")) {
                target->showMinimized();
            } else if (verb == QLatin1String("restore")) {
                target->showNormal();
                // Showing a window again does not by itself give it the keyboard focus, so
                // activation is requested separately.
                requestX11Activation(static_cast<std::uint32_t>(target->winId()));
            } else if (verb == QLatin1String("raise")) {
                target->raise();
                requestX11Activation(static_cast<std::uint32_t>(target->winId()));
            } else if (verb == QLatin1String("close")) {
                // By default Qt quits once the last primary window has closed; the answer below is
                // still printed, since quitting waits for the event loop.
                target->close();
            } else if (verb == QLatin1String("quit")) {
                QApplication::quit();
            }
            // Echoes the command with its suffix, for unknown verbs too. It tells that the Qt call
            // was made, not that the window manager has already applied it.
            std::printf("done %s\n", qPrintable(command));
            // Output to a pipe is buffered in blocks, so the waiting test would see nothing
            // without a flush.
            std::fflush(stdout);
        }
    });

    QString ready = QStringLiteral("ready %1").arg(window.winId());
    // Visibility decides which ids are listed: the second window first, then the dialog, each just
    // when its option showed it.
    for (const QWidget* shown : std::initializer_list<const QWidget*>{&secondWindow, &peerDialog}) {
        if (shown->isVisible()) {
            ready += QStringLiteral(" %1").arg(shown->winId());
        }
    }
    std::printf("%s\n", qPrintable(ready));
    std::fflush(stdout);
    // Commands sent between the ready line and this point wait in the pipe and are read once the
    // loop runs.
    return application.exec();
}
