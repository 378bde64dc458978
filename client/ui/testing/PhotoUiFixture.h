#pragma once
// What the photo window tests need: the program's texts, icons and theme,
// fakes of the UI services, a throw-away registry, a temporary photo folder
// with the photo settings pointing at it, and a script that answers the
// modal windows (viewer, name dialog, message boxes, mask dialog) as they
// open, nested ones included.

#include "client/core/PhotoSettings.h"
#include "client/display/Photo.h"
#include "client/display/tests/photo/PhotoTestUtil.h"
#include "client/ui/resources/ClientResources.h"
#include "controls/testing/ProgramTheme.h"
#include "framework/SettingsRoot.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/reg/Registry.h"
#include "platform/ui/FakeUiServices.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// Answers modal windows in order. Each step names the window class it
// expects and what to do with it; the action runs from the event loop of
// that window, so it may open further modal windows (the next steps answer
// those). A modal window the script does not expect is recorded and
// cancelled, so a wrong path fails the test instead of hanging it.
class CModalScript : public QObject {
public:
    CModalScript()
    {
        connect(&m_timer, &QTimer::timeout, this, &CModalScript::Poll);
        m_timer.start(5);
    }

    template <class T>
    CModalScript& Then(std::function<void(T*)> act)
    {
        m_steps.push_back(Step{&T::staticMetaObject, [act](QWidget* w) { act(static_cast<T*>(w)); }});
        return *this;
    }
    bool Done() const { return m_steps.empty(); }
    size_t Pending() const { return m_steps.size(); }
    // Class names of the modal windows that came unasked.
    std::vector<std::string> unexpected;

private:
    struct Step {
        const QMetaObject* meta;
        std::function<void(QWidget*)> act;
    };

    void Poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->property("zemScripted").toBool())
            return;
        w->setProperty("zemScripted", true);
        QPointer<QWidget> window(w);
        if (m_steps.empty() || !w->metaObject()->inherits(m_steps.front().meta)) {
            unexpected.push_back(w->metaObject()->className());
            QTimer::singleShot(0, w, [window] {
                if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                    dialog->reject();
            });
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        // Not from this timer: an action that runs a nested modal loop
        // must not hold the timer that answers the nested window.
        QTimer::singleShot(0, w, [window, step] {
            if (window)
                step.act(window.data());
        });
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
};

class PhotoUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetThemeColorTable(kProgramTheme);
        RegisterClientResources();
        SetResourceModule(nullptr);
        m_services = m_fakes.Install();
        m_registry = std::filesystem::path(m_folder.Path() + "-registry");
        std::filesystem::create_directories(m_registry);
        RegCloseAllHives();
        setenv("ZEM_REGISTRY_DIR", m_registry.c_str(), 1);
        ResetSettingsRoot();
        m_photos = m_folder.Path() + "/photos";
        m_settings.SetFolder(m_photos);
    }
    void TearDown() override
    {
        RegCloseAllHives();
        unsetenv("ZEM_REGISTRY_DIR");
        ResetSettingsRoot();
        std::error_code ec;
        std::filesystem::remove_all(m_registry, ec);
        m_services.reset();
        SetProgramResources(nullptr);
        SetThemeColorTable(ThemeColorTable{});
    }

    // Qt's printing in place of the fake printer (the other fakes stay).
    void UseQtPrinting()
    {
        m_services.reset();
        m_services = std::make_unique<CScopedUiServices>(UiServices{&m_fakes.messageBox, &m_fakes.beep,
                                                                    &m_fakes.dialogs, &m_fakes.tray,
                                                                    &m_fakes.monitors, nullptr});
    }

    // Saves a small picture as a photo of that camera, time and text.
    UPHOTO_ITEM SaveTestPhoto(int camera, INT64 time, const std::string& text, DWORD markValue,
                              const std::string& folder = std::string())
    {
        UPHOTO_ITEM item;
        item.camera = camera;
        item.time = time;
        item.text = text;
        TestPicture picture(64, 48, static_cast<BYTE>(40 + camera * 50));
        EXPECT_TRUE(SavePhoto(folder.empty() ? m_photos : folder, item, picture.header, picture.bits.data(),
                              markValue));
        return item;
    }

    CQtMessagePump m_pump;
    CFakeUiServices m_fakes;
    CPhotoFolder m_folder;
    std::string m_photos;
    CPhotoSettings m_settings;

private:
    std::unique_ptr<CScopedUiServices> m_services;
    std::filesystem::path m_registry;
};
