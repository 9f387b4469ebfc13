// dokarscan-host: stands in for the back-office page. It registers the control
// module when needed, creates the control by its class id through the registry
// file and the class factory, writes the properties it is given, embeds the
// control's window, prints the events it receives and releases the control when
// its window closes.
//
//   dokarscan-host [--module FILE] [--properties FILE]
//                  [--screenshot FILE [--after MS] [--when-exists SIGNAL]]
//                  [--click BUTTON [--click-after MS]] [name=value ...]
//
// With --when-exists the screenshot is taken (and the window closed) as soon
// as the file SIGNAL appears, so a caller can end the run when what it waits
// for has happened; --after then only bounds the wait.
#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "form/DokarscanXIds.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EventSink.h"
#include "platform/com/InprocModule.h"
#include "platform/com/Variant.h"

using namespace dokarscan::platform::com;
namespace ids = dokarscan::form;

namespace {

// Prints every event of the control on standard output.
void printEvent(DispId id, DispParams* params) {
    const char* name = "unknown";
    for (const auto& e : ids::kEventNames)
        if (e.id == id) name = e.name;
    if (id == 0xD2) return;  // paints are too many to print
    std::cout << "event " << name;
    if (params && params->count == 1 && params->args[0].type() == Variant::Type::Int16Ref)
        std::cout << " Key=" << *params->args[0].asInt16Ref();
    std::cout << std::endl;
}

struct Options {
    std::string module = DOKARSCANX_MODULE;
    std::string propertiesFile;
    std::string screenshot;
    int screenshotAfterMs = 5000;
    std::string screenshotSignal;
    // A button of the control pressed as the operator would (demo runs).
    std::string click;
    int clickAfterMs = 3000;
    std::vector<std::pair<std::string, std::string>> properties;
};

bool splitAssignment(const std::string& text, std::pair<std::string, std::string>& out) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    out = {text.substr(0, eq), text.substr(eq + 1)};
    return true;
}

int usage() {
    std::cerr << "usage: dokarscan-host [--module FILE] [--properties FILE] "
                 "[--screenshot FILE [--after MS] [--when-exists SIGNAL]] "
                 "[--click BUTTON [--click-after MS]] [name=value ...]\n"
                 "  --module FILE  the control's module; without it the one this host was built with: "
              << DOKARSCANX_MODULE << "\n";
    return 2;
}

// Reads "name=value" lines; blank lines and lines starting with "#" are skipped.
bool readPropertiesFile(const std::string& file, Options& o) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << "dokarscan-host: cannot read " << file << "\n";
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::pair<std::string, std::string> kv;
        if (!splitAssignment(line, kv)) {
            std::cerr << "dokarscan-host: not a name=value line in " << file << ": " << line << "\n";
            return false;
        }
        o.properties.push_back(kv);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("dokarscan");
    Options o;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const std::string a = args[i].toStdString();
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i].toStdString() : std::string(); };
        if (a == "--module") {
            o.module = next();
        } else if (a == "--properties") {
            if (!readPropertiesFile(next(), o)) return 2;
        } else if (a == "--screenshot") {
            o.screenshot = next();
        } else if (a == "--after") {
            o.screenshotAfterMs = std::atoi(next().c_str());
        } else if (a == "--when-exists") {
            o.screenshotSignal = next();
        } else if (a == "--click") {
            o.click = next();
        } else if (a == "--click-after") {
            o.clickAfterMs = std::atoi(next().c_str());
        } else {
            std::pair<std::string, std::string> kv;
            if (!splitAssignment(a, kv)) return usage();
            o.properties.push_back(kv);
        }
    }

    ClassRegistry registry;
    std::unique_ptr<InprocModule> module;
    const auto reg = registry.find(ids::CLSID_LN_DOKARScanX);
    if (!reg || !std::filesystem::exists(reg->module) ||
        (!o.module.empty() && std::filesystem::exists(o.module) &&
         !std::filesystem::equivalent(reg->module, o.module))) {
        try {
            module = std::make_unique<InprocModule>(o.module);
        } catch (const std::exception& e) {
            std::cerr << "dokarscan-host: " << e.what() << "\n";
            return 1;
        }
        if (failed(module->registerServer())) {
            std::cerr << "dokarscan-host: registering " << o.module << " failed\n";
            return 1;
        }
        std::cout << "registered " << o.module << " in " << registry.file() << std::endl;
    }

    ComPtr<IDispatch> control;
    std::string error;
    HRESULT hr = InprocModule::createInstance(registry, ids::CLSID_LN_DOKARScanX, ids::IID_ILN_DOKARScanX,
                                              control.putVoid(), module, &error);
    if (failed(hr)) {
        std::cerr << "dokarscan-host: cannot create the control: " << error << "\n";
        return 1;
    }

    for (const auto& [name, value] : o.properties) {
        const char* n = name.c_str();
        DispId id = -1;
        if (failed(control->GetIDsOfNames(&n, 1, &id))) {
            std::cerr << "dokarscan-host: the control has no property " << name << "\n";
            continue;
        }
        Variant v(value);
        DispParams p{&v, 1};
        ExcepInfo ex;
        hr = control->Invoke(id, InvokeKind::PropertyPut, &p, nullptr, &ex);
        if (failed(hr)) std::cerr << "dokarscan-host: writing " << name << " failed: " << ex.description << "\n";
    }

    EventSink sink(printEvent, ids::DIID_ILN_DOKARScanXEvents);
    uint32_t cookie = 0;
    ComPtr<IConnectionPoint> cp;
    if (auto container = control.query<IConnectionPointContainer>();
        container && succeeded(container->FindConnectionPoint(ids::DIID_ILN_DOKARScanXEvents, cp.put())))
        cp->Advise(&sink, &cookie);

    void* widget = nullptr;
    auto window = control.query<IControlWindow>();
    if (!window || failed(window->GetWindow(&widget)) || !widget) {
        std::cerr << "dokarscan-host: the control has no window\n";
        return 1;
    }
    QMainWindow main;
    main.setWindowTitle("dokarscan-host");
    main.setCentralWidget(static_cast<QWidget*>(widget));
    main.resize(1280, 800);
    main.show();

    // A click runs its command to the end (a scan runs its own event loop); a
    // screenshot taken meanwhile closes the window only after it.
    bool clicking = false, closePending = false;
    if (!o.click.empty()) {
        QTimer::singleShot(o.clickAfterMs, &main, [&] {
            auto* control = static_cast<QWidget*>(widget);
            auto* b = control->findChild<QAbstractButton*>(QString::fromStdString(o.click));
            if (!b) {
                std::cerr << "dokarscan-host: the control has no button " << o.click << "\n";
                return;
            }
            clicking = true;
            b->click();
            clicking = false;
            if (closePending) main.close();
        });
    }

    bool shot = false;
    auto screenshotAndClose = [&] {
        if (shot) return;
        shot = true;
        if (main.grab().save(QString::fromStdString(o.screenshot)))
            std::cout << "screenshot saved to " << o.screenshot << std::endl;
        else
            std::cerr << "dokarscan-host: cannot save " << o.screenshot << "\n";
        if (clicking)
            closePending = true;
        else
            main.close();
    };
    QTimer signalPoll;
    if (!o.screenshot.empty()) {
        QTimer::singleShot(o.screenshotAfterMs, &main, screenshotAndClose);
        if (!o.screenshotSignal.empty()) {
            QObject::connect(&signalPoll, &QTimer::timeout, &main, [&] {
                std::error_code ec;
                if (!std::filesystem::exists(o.screenshotSignal, ec)) return;
                signalPoll.stop();
                screenshotAndClose();
            });
            signalPoll.start(50);
        }
    }

    // The control goes when its window closes: take the window back first so
    // that the main window does not delete it, then release.
    QObject::connect(&app, &QApplication::lastWindowClosed, [&] {
        if (auto* w = main.takeCentralWidget()) w->setParent(nullptr);
        // The sink stays connected to the end, so that OnDestroy reaches it.
        window.reset();
        control.reset();
        cp.reset();
    });
    const int rc = app.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (module) std::cout << "released; module can unload: " << (module->canUnloadNow() ? "yes" : "no") << std::endl;
    return rc;
}
