/*
 * Keeps an exception thrown while Qt delivers an event from leaving notify, and shows its text
 * instead. RunGuarded catches platform::Exception and std::exception and passes their message to
 * ShowException. ShowException uses the presenter given to SetPresenter when one is set, and
 * otherwise shows a critical message box.
 */
#include "platform/ErrorHandler.h"

#include "platform/Exception.h"
#include "platform/MessageBox.h"

namespace platform {

namespace {
Application::Presenter &presenter()
{
    static Application::Presenter p;
    return p;
}
} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    // After a caught exception, false is returned, as handled keeps its initial value.
    return handled;
}

void Application::ShowException(const QString &message)
{
    if (presenter()) {
        presenter()(message);
        return;
    }
    TMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok);
    box.exec();
}

void Application::SetPresenter(Presenter p)
{
    presenter() = std::move(p);
}

bool RunGuarded(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const Exception &e) {
        Application::ShowException(e.Message());
    } catch (const std::exception &e) {
        Application::ShowException(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace platform
