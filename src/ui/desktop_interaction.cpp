/*
 * Carries out the interaction through Qt and the desktop: message boxes, file dialogs, xdg-open,
 * the clock, and a D-Bus call to reveal a file. Texts arrive as UTF-8 through FromBytes, and
 * chosen paths leave as file-name bytes through PathBytes. MakeBox and Answer are shared by the
 * blocking and the non-blocking message box, so both map icons and buttons the same way.
 */
#include "ui/desktop_interaction.h"

#include "platform/launch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>


#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace ui {
namespace {

QString FromBytes(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string PathBytes(const QString& path)
{
    // QFile::encodeName gives the local file-name encoding, so a chosen path comes back as the
    // bytes the file system uses.
    return QFile::encodeName(path).toStdString();
}

std::string ParentFolder(const std::string& file)
{
    // Examples: "a.txt" gives ".", "/x" gives "/", and "/a/b" gives "/a".
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

QMessageBox* MakeBox(QWidget* owner, const std::string& text, const std::string& title, BoxIcon icon,
                     BoxButtons buttons)
{
    // Any icon other than Information, Warning or Error shows as a question.
    const QMessageBox::Icon qtIcon = icon == BoxIcon::Information ? QMessageBox::Information
        : icon == BoxIcon::Warning                                  ? QMessageBox::Warning
        : icon == BoxIcon::Error                                    ? QMessageBox::Critical
                                                                    : QMessageBox::Question;
    const auto qtButtons = buttons == BoxButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    auto* box = new QMessageBox(qtIcon, FromBytes(title), FromBytes(text), qtButtons, owner);
    box->setTextFormat(Qt::PlainText); // boxes quote names, paths and fetched texts
    return box;
}

BoxAnswer Answer(BoxButtons buttons, int result)
{
    // An Ok box answers Ok however it was closed. A Yes/No box answers No for anything but Yes,
    // including Escape or closing the window.
    if (buttons == BoxButtons::Ok)
        return BoxAnswer::Ok;
    return result == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

} // namespace

BoxAnswer DesktopInteraction::ShowMessage(QWidget* owner, const std::string& text, const std::string& title,
                                          BoxIcon icon, BoxButtons buttons)
{
    // Owned here, so the box is deleted once exec returns.
    std::unique_ptr<QMessageBox> box(MakeBox(owner, text, title, icon, buttons));
    return Answer(buttons, box->exec());
}

void DesktopInteraction::ShowMessageLater(QWidget* owner, const std::string& text, const std::string& title,
                                          BoxIcon icon, BoxButtons buttons, std::function<void(BoxAnswer)> answered)
{
    QMessageBox* box = MakeBox(owner, text, title, icon, buttons);
    // The box deletes itself on close and does not block. `answered` runs from its finished
    // signal, which is connected with the box as context, so the connection ends with the box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QMessageBox::finished, box,
                     [buttons, answered = std::move(answered)](int result) { answered(Answer(buttons, result)); });
    box->show();
}

std::optional<std::string> DesktopInteraction::AskSavePath(QWidget* owner, const std::string& filters)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The chosen file is returned without an overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(FromBytes(QtFileFilter(filters)));
    // Only the first selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return PathBytes(dialog.selectedFiles().first());
}

std::optional<std::string> DesktopInteraction::PickFolder(QWidget* owner, const std::string& title,
                                                          const std::string& initial)
{
    const QString chosen = QFileDialog::getExistingDirectory(owner, FromBytes(title), QFile::decodeName(initial.c_str()));
    // An empty result is how getExistingDirectory reports a cancel.
    if (chosen.isEmpty())
        return std::nullopt;
    return PathBytes(chosen);
}

int DesktopInteraction::Open(const std::string& target)
{
    // Returns what StartDetached returns; Reveal treats 0 as success.
    return platform::StartDetached({"xdg-open", target});
}

bool DesktopInteraction::Reveal(const std::string& file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, the parent folder is opened instead, and its launch result decides
    // the return value.
    if (!bus.isConnected())
        return Open(ParentFolder(file)) == 0;
    // Percent-encode the raw bytes so that any file name survives.
    const QByteArray raw(file.data(), static_cast<qsizetype>(file.size()));
    // Every byte except "/" is percent-encoded, so the URI is plain ASCII. For example, a space
    // becomes "%20".
    const QString uri = QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(raw, "/"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and a startup id, left empty here.
    call << QStringList {uri} << QString();
    // Not waited for: a file manager that looks at a hung mount must not
    // hold the window. Without one, the folder is opened instead.
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
    // On any error, including the 3000 ms timeout given to asyncCall, the parent folder is opened
    // instead. The parentless watcher deletes itself after either outcome.
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, [this, answer, file] {
        if (answer->isError())
            Open(ParentFolder(file));
        answer->deleteLater();
    });
    // True means only that the request went out; a failure from the file manager is handled later.
    return true;
}

int64_t DesktopInteraction::Now()
{
    // Seconds since the epoch, as std::time gives them.
    return static_cast<int64_t>(std::time(nullptr));
}

void DesktopInteraction::Sleep(int milliseconds)
{
    // Blocks the calling thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string QtFileFilter(const std::string& filters)
{
    std::string out;
    size_t pos = 0;
    while (pos < filters.size()) {
        // Entries are description|pattern pairs. A description with no "|" after it ends the scan
        // and is dropped.
        const size_t descEnd = filters.find('|', pos);
        if (descEnd == std::string::npos)
            break;
        const size_t patternEnd = filters.find('|', descEnd + 1);
        std::string desc = filters.substr(pos, descEnd - pos);
        // A last pattern with no closing "|" runs to the end of the string.
        const std::string pattern = filters.substr(descEnd + 1, patternEnd == std::string::npos
                                                                     ? std::string::npos
                                                                     : patternEnd - descEnd - 1);
        // Trace: "文本 (*.txt)|*.txt|" already names "(*.txt)" and stays as it is, while "文本|*.txt"
        // would become "文本 (*.txt)".
        if (desc.find("(" + pattern + ")") == std::string::npos)
            desc += " (" + pattern + ")";
        // Filters are joined by ";;", as Qt's name-filter string separates them.
        if (!out.empty())
            out += ";;";
        out += desc;
        if (patternEnd == std::string::npos)
            break;
        // After a trailing "|", pos equals the size and the loop ends.
        pos = patternEnd + 1;
    }
    return out;
}

} // namespace ui
