// The dome panel's view of the client tree: camera numbers name the core's
// cameras (connection x 32 + camera), every camera's dome is visited once,
// and a tree whose display node has not started has no selection.

#include "client/dome/ui/AppcDomePanelSite.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreVideo.h"
#include "framework/tests/SettingsTestEnv.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class AppcDomePanelSiteTest : public SettingsTest {
protected:
    CAppEnvironment environment;
};

TEST_F(AppcDomePanelSiteTest, CameraNumbersNameTheCoresDomes)
{
    CAppcHolder holder(&environment);
    CAppc* root = holder.GetAppc();
    CAppcDomePanelSite site(root);
    CAppcCore* core = root->GetCore();
    EXPECT_EQ(site.GetDome(0), core->GetCamera(0, 0)->GetDomeDevice());
    EXPECT_EQ(site.GetDome(2 * 32 + 5), core->GetCamera(2, 5)->GetDomeDevice());
    EXPECT_EQ(site.GetDome(2047), core->GetCamera(63, 31)->GetDomeDevice());
    for (int outside : {-1, 2048, 100000})
        EXPECT_EQ(site.GetDome(outside), nullptr) << outside;

    std::set<IDomeDevice*> seen;
    int visits = 0;
    site.ForEachDome([&](IDomeDevice* dome) {
        ++visits;
        seen.insert(dome);
    });
    EXPECT_EQ(visits, 2048);
    EXPECT_EQ(seen.size(), 2048u);
    EXPECT_EQ(seen.count(nullptr), 0u);

    EXPECT_EQ(site.GetSelectionNotify(), nullptr);
    EXPECT_EQ(site.GetSelectedCamera(), -1);

    CAppcDomePanelSite none(nullptr);
    EXPECT_EQ(none.GetDome(0), nullptr);
    EXPECT_EQ(none.GetSelectedCamera(), -1);
    none.ForEachDome([](IDomeDevice*) { ADD_FAILURE(); });
}

} // namespace
