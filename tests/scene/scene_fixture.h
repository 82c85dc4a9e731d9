// The sample form loaded into a scene on a manual clock, for tests that need a whole window.
#pragma once

#include "tests/scene/sample_pictures.h"
#include "scene/form_loader.h"
#include "scene/kinds.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

namespace scene::sample {

struct SampleScene {
    ManualTimeSource* clock = nullptr;
    std::unique_ptr<Scene> scene;

    explicit SampleScene(bool manualClock = true)
    {
        std::unique_ptr<TimeSource> time;
        if (manualClock) {
            auto manual = std::make_unique<ManualTimeSource>();
            clock = manual.get();
            time = std::move(manual);
        }
        scene = std::make_unique<Scene>(std::move(time));
        scene->setStyleBook(styles());
        auto form = loadFormFile(formPath(), picture);
        EXPECT_TRUE(form.ok()) << form.errors.join(u'\n').toStdString();
        scene->setRoot(std::move(form.root));
        // Rest state for most tests: no animation runs.
        scene->find<FloatAnimation>(u"imgDiscAnimation")->stop();
    }
    template <class T = Element> T& get(const char16_t* name)
    {
        T* e = scene->find<T>(QStringView(name));
        EXPECT_NE(e, nullptr) << QString::fromUtf16(name).toStdString();
        return *e;
    }
    void step(double seconds)
    {
        clock->advance(seconds);
        scene->animator().tick();
    }
};

} // namespace scene::sample
