// The level's meshes and pictures: which file each one comes from (the set's own or the shared
// fall-back), what a missing file does, the three flags, and models replaced without leaks.
#include "GameDevice.h"
#include "GameTestSupport.h"

#include "Pictures.h"
#include "ThreeDSWriter.h"

#include "u_shadowvolumes.h"

#include <functional>
#include <map>

using namespace gametest;

namespace {

// Traces every loaded mesh or picture back to the file it came from, by giving each file a mark
// that survives loading. A test writes its files, sets the level's globals, calls
// TMainGame::LoadLevelResources and then asks FileOf which path a loaded object stands for. The
// shared files exist before each test starts, so a row of a table adds just the files that should
// win over them. Rows of one test share the disk and the globals: each must take its files away
// and put changed names back, or the next row would find them.
class LevelResources : public GameTest {
protected:
    // Aims the game's picture pointers at textures owned by the fixture, so a test can read what
    // was loaded. After a load of the pictures preview_ holds the socket's picture, small_ the
    // ground's, large_ the stones' and sky_ the sky picture, as the rows of
    // PicturesComeFromTheSetOrTheSharedFiles show.
    void SetUp() override {
        GameTest::SetUp();
        PreviewTexture = &preview_;
        SmallOverlayTexture = &small_;
        LargeOverlayTexture = &large_;
        NextBackgroundTexture = &sky_;
        ParticleTexture = &particle_;
        WriteBaseline();
        LevelNames();
    }
    void TearDown() override {
        GameTest::TearDown();
        // These textures are globals and outlive the fixture, so they are released by hand;
        // otherwise the next test could find a picture it never loaded, and checks for "none"
        // would depend on the order of the tests.
        for (TQDTexture* t : {&BlackTexture, &AddOnTextures[1], &AddOnTextures[2], &AddOnTextures[3], &TargetTexture,
                              &LowMarkerTexture, &HighMarkerTexture, &ShineTexture, &DistortionTexture, &PanelTexture})
            t->ReleaseTexture();
        // The five pointers lead to members of this fixture and would dangle once it is destroyed.
        PreviewTexture = SmallOverlayTexture = LargeOverlayTexture = NextBackgroundTexture = ParticleTexture = nullptr;
    }

    // Every shared file the level resources fall back to.
    void WriteBaseline() {
        // On the first call these twelve models take the marks M1 to M12 and the sixteen pictures
        // after them the widths 13 to 28. A later call writes the same paths with new marks.
        for (const char* m : {"Meshes\\TGRStone.K7M", "Meshes\\GoalT.K7M", "Meshes\\GoalL.K7M", "Meshes\\GoalR.K7M",
                              "Meshes\\Sockle\\DEFAULT.K7M", "Meshes\\G.K7M", "Meshes\\GComix.K7M",
                              "Meshes\\GComixS.K7M", "MESHES\\STONES\\DUMMY4.K7M", "MESHES\\STONES\\DUMMY5.K7M",
                              "MESHES\\STONES\\Comix4.K7M", "MESHES\\STONES\\Comix5.K7M"})
            Model(m);
        for (const char* p :
             {"TEXTURES\\BLACK.K7G", "TEXTURES\\PARTICLE.K7P", "TEXTURES\\AddOn.K7G", "TEXTURES\\STONES\\NEUTRAL.K7G",
              "TEXTURES\\Sockle.K7G", "TEXTURES\\Ground.K7G", "TEXTURES\\STONES\\DEFAULT.K7G", "TEXTURES\\Min.K7P",
              "TEXTURES\\Max.K7P", "TEXTURES\\MinS.K7P", "TEXTURES\\MaxS.K7P", "TEXTURES\\STONES\\SPHERE.K7G",
              "TEXTURES\\DISORT.K7G", "TEXTURES\\PRAX.K7P", "TEXTURES\\SKYPICS\\ZERO.K7P",
              "TEXTURES\\SKYPICS\\DEFAULT.K7P"})
            Picture(p);
    }
    // The names and kinds of the level whose resources are loaded.
    static void LevelNames() {
        // Static because it touches nothing but globals, which lets tests call it again to undo
        // what a row changed. The files named after these sets are not on disk at first, so an
        // unchanged level gets the shared ones.
        GroundSetName = "HILLS";
        AddOnSetName = "DEMO";
        LevelTextureSet = "STONY";
        SocketName = "TALL";
        SkyBoxName = "NIGHT";
        SkyPictureName = "DUSK";
        StoneTextureName = "ROUGH";
        TargetTextureName = "GOLD";
        ShineTextureName = "GLOSS";
        // The first letter names the stone mesh and the second the mesh used for outline and
        // shadow: with shape 4 they give D4.K7M and Y4.K7M.
        MeshLetters = "DY";
        KindCount = 2;
        // Kind 1 has shape 4 and kind 2 shape 5. File names carry the shape, not the kind, so kind
        // 1 falls back to DUMMY4.K7M and kind 2 to DUMMY5.K7M.
        KindShapes[1] = 4;
        KindShapes[2] = 5;
        ComicLook = UpsideDown = ReflectionOn = ReflectionTargetReady = false;
    }

    // A one-object model whose object carries a name of its own.
    void Model(const std::string& spelled, int objects = 1) {
        mkdata::Scene scene;
        const std::string tag = "M" + std::to_string(++counter_);
        for (int i = 0; i < objects; ++i) {
            mkdata::SceneObject o;
            o.name = tag;
            o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            o.faces = {{0, 1, 2}};
            o.texCoords = {{0, 0}, {1, 0}, {0, 1}};
            scene.objects.push_back(o);
        }
        // Written with the same key that the sky box test expects to be handed on to LoadSkyBox.
        WriteBytes(dir, spelled, kTestKey, mkdata::Write3DS(scene));
        models_[tag] = spelled;
    }
    // A picture of a size of its own.
    void Picture(const std::string& spelled) {
        const int w = ++counter_;
        WriteBytes(dir, spelled, kTestKey, mkdata::EncodePng(w, 1, std::vector<std::uint32_t>(w, 0xFF808080u), true));
        pictures_[w] = spelled;
    }
    // Deletes the file on disk but leaves its mark in the map, so a model or picture loaded before
    // can still be named. The result of the delete is ignored: removing a file that is not there
    // is no error.
    void Remove(const std::string& spelled) { std::remove(dir.Host(mkdata::DiskPathFor(spelled)).c_str()); }

    // Gives the path a model was loaded from, "none" for a null pointer and "?" for a model whose
    // first object carries no mark of this fixture. The model must have at least one object, as
    // at(0) throws otherwise.
    std::string FileOf(const TQDModel* m) const {
        if (!m)
            return "none";
        const auto it = models_.find(m->Objects.at(0).Name);
        return it == models_.end() ? "?" : it->second;
    }
    // Same answers for a texture, found by its width. The texture pointer is tested first because
    // only a loaded picture has a width that means anything here.
    std::string FileOf(const TQDTexture& t) const {
        if (!t.Texture)
            return "none";
        const auto it = pictures_.find(t.Width);
        return it == pictures_.end() ? "?" : it->second;
    }

    RecordingDevice device;
    TQDTexture preview_, small_, large_, sky_, particle_;

private:
    // Raised before each use, so marks start at 1 and a width of 0 never occurs.
    int counter_ = 0;
    // From the object name to the path as the test spelled it, so results compare directly with
    // the tables.
    std::map<std::string, std::string> models_;
    std::map<int, std::string> pictures_;
};

} // namespace

// Socket, ground, outlines and stones: the set's mesh where it has one, the shared one otherwise.
TEST_F(LevelResources, MeshesComeFromTheSetOrTheSharedFiles) {
    struct Row {
        const char* name;
        std::vector<std::string> files;
        std::function<void()> level;
        const char *socket, *ground, *socketOutline, *groundOutline, *stone, *hull, *outline;
    };
    // Mesh and outline are looked up separately: in the third row the ground mesh is the shared
    // GComix.K7M while its outline is the set's GComixS.K7M. That row also has Y4.K7M on disk, yet
    // the comic look takes Comix4.K7M. The hull is DUMMY4.K7M in every row, whatever the set
    // offers. In the row with the letters "QD", Q4.K7M becomes the stone and D4.K7M the outline,
    // and Y4.K7M is passed over.
    const std::vector<Row> rows = {
        {"plain, nothing of the sets", {}, [] {}, "Meshes\\Sockle\\DEFAULT.K7M", "Meshes\\G.K7M", "none", "none",
         "MESHES\\STONES\\DUMMY4.K7M", "MESHES\\STONES\\DUMMY4.K7M", "MESHES\\STONES\\DUMMY4.K7M"},
        {"plain, the sets' own",
         {"Meshes\\Sockle\\TALL.K7M", "Meshes\\HILLS\\G.K7M", "MESHES\\STONES\\D4.K7M", "MESHES\\STONES\\Y4.K7M"},
         [] {}, "Meshes\\Sockle\\TALL.K7M", "Meshes\\HILLS\\G.K7M", "none", "none", "MESHES\\STONES\\D4.K7M",
         "MESHES\\STONES\\DUMMY4.K7M", "MESHES\\STONES\\Y4.K7M"},
        {"comic, a set with its own outline only", {"Meshes\\HILLS\\GComixS.K7M", "MESHES\\STONES\\Y4.K7M"},
         [] { ComicLook = true; }, "Meshes\\Sockle\\DEFAULT.K7M", "Meshes\\GComix.K7M", "Meshes\\Sockle\\DEFAULT.K7M",
         "Meshes\\HILLS\\GComixS.K7M", "MESHES\\STONES\\DUMMY4.K7M", "MESHES\\STONES\\DUMMY4.K7M",
         "MESHES\\STONES\\Comix4.K7M"},
        {"comic, the sets' own",
         {"Meshes\\HILLS\\GComix.K7M", "Meshes\\HILLS\\GComixS.K7M", "Meshes\\Sockle\\TALL.K7M",
          "Meshes\\Sockle\\TALLS.K7M"},
         [] { ComicLook = true; }, "Meshes\\Sockle\\TALL.K7M", "Meshes\\HILLS\\GComix.K7M", "Meshes\\Sockle\\TALLS.K7M",
         "Meshes\\HILLS\\GComixS.K7M", "MESHES\\STONES\\DUMMY4.K7M", "MESHES\\STONES\\DUMMY4.K7M",
         "MESHES\\STONES\\Comix4.K7M"},
        {"other mesh letters", {"MESHES\\STONES\\D4.K7M", "MESHES\\STONES\\Y4.K7M", "MESHES\\STONES\\Q4.K7M"},
         [] { MeshLetters = "QD"; }, "Meshes\\Sockle\\DEFAULT.K7M", "Meshes\\G.K7M", "none", "none",
         "MESHES\\STONES\\Q4.K7M", "MESHES\\STONES\\DUMMY4.K7M", "MESHES\\STONES\\D4.K7M"},
        // Empty set names (the default look) look in no set folder: the shared files.
        {"empty names", {},
         [] {
             // With both names empty the path must not be built from them; the result has to equal
             // the first row's.
             GroundSetName.clear();
             SocketName.clear();
         },
         "Meshes\\Sockle\\DEFAULT.K7M", "Meshes\\G.K7M", "none", "none", "MESHES\\STONES\\DUMMY4.K7M",
         "MESHES\\STONES\\DUMMY4.K7M", "MESHES\\STONES\\DUMMY4.K7M"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const std::string& f : r.files)
            Model(f);
        // Runs after the files are written and before the load, which reads the globals as they
        // stand at that moment.
        r.level();
        // Loads the level's meshes alone, so no picture takes part. Because the rows load one
        // after another, the plain rows after the comic ones also show that outlines of an earlier
        // load are dropped.
        ASSERT_TRUE(TMainGame::LoadLevelResources(false, true, false));
        EXPECT_EQ(FileOf(SocketModel), r.socket);
        EXPECT_EQ(FileOf(GroundModel), r.ground);
        EXPECT_EQ(FileOf(SocketOutlineModel), r.socketOutline);
        EXPECT_EQ(FileOf(GroundOutlineModel), r.groundOutline);
        EXPECT_EQ(FileOf(StoneModels[1]), r.stone);
        EXPECT_EQ(FileOf(StoneHullModels[1]), r.hull);
        EXPECT_EQ(FileOf(StoneOutlineModels[1]), r.outline);
        // The kind's shadow comes from its second mesh; the socket has its own.
        ASSERT_NE(ShadowVolumes[1], nullptr);
        // The shadow holds the address of the model's slot, not of the model, so the comparison is
        // with the slot itself. The same holds for the socket's shadow below.
        EXPECT_EQ(ShadowVolumes[1]->Model, &StoneOutlineModels[1]);
        ASSERT_NE(ShadowVolumes[0], nullptr);
        EXPECT_EQ(ShadowVolumes[0]->Model, &SocketModel);
        // Kind 2 has shape 5 and no row writes anything for that shape, so its hull is the shared
        // one each time.
        EXPECT_EQ(FileOf(StoneHullModels[2]), "MESHES\\STONES\\DUMMY5.K7M");
        for (const std::string& f : r.files)
            Remove(f);
        LevelNames();
    }
}

// Add-ons are numbered without gaps; the first one missing ends the set.
TEST_F(LevelResources, AddOnsCountTheModelsFoundFromOne) {
    struct Row {
        const char* name;
        std::vector<int> present;
        const char* set;
        int count;
    };
    // The count stops at the first gap: with 1 and 3 present it is 1, and model 3 is not used
    // although its file exists. With 2 and 3 present it is 0. An empty set name gives 0 even with
    // files in the DEMO folder.
    const std::vector<Row> rows = {
        {"1 and 2", {1, 2}, "DEMO", 2},
        {"all three", {1, 2, 3}, "DEMO", 3},
        {"a gap at 1", {2, 3}, "DEMO", 0},
        {"a gap at 2", {1, 3}, "DEMO", 1},
        {"no set name", {1, 2}, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Two objects per model, so that the check further down can tell a picture put on every
        // object from one put on the first only.
        for (int j : r.present)
            Model("Meshes\\DEMO.ADD\\" + std::to_string(j) + ".K7M", 2);
        // Pictures exist for add-ons 1 and 2 but not for 3, which therefore has to fall back to
        // the shared AddOn.K7G.
        Picture("TEXTURES\\DEMO.ADD\\1.K7P");
        Picture("TEXTURES\\DEMO.ADD\\2.K7G");
        AddOnSetName = r.set;
        ASSERT_TRUE(TMainGame::LoadLevelResources(true, true, true));
        EXPECT_EQ(AddOnCount, r.count);
        for (int j = 1; j <= 3; ++j) {
            const TAddOnObject& o = AddOnObjects[static_cast<std::size_t>(j)];
            // Slots above the count must be empty, also where the row before had filled them:
            // after "all three" the row "a gap at 1" expects all three slots cleared.
            if (j > r.count) {
                EXPECT_EQ(o.Model, nullptr) << j;
                EXPECT_EQ(o.ShadowVolume, nullptr) << j;
                continue;
            }
            ASSERT_NE(o.Model, nullptr);
            EXPECT_EQ(FileOf(o.Model), "Meshes\\DEMO.ADD\\" + std::to_string(j) + ".K7M");
            ASSERT_NE(o.ShadowVolume, nullptr);
            EXPECT_EQ(o.ShadowVolume->Model, &AddOnObjects[static_cast<std::size_t>(j)].Model);
            // Every object of the model gets the add-on's picture.
            const std::string picture =
                j == 1 ? "TEXTURES\\DEMO.ADD\\1.K7P" : j == 2 ? "TEXTURES\\DEMO.ADD\\2.K7G" : "TEXTURES\\AddOn.K7G";
            EXPECT_EQ(FileOf(AddOnTextures[static_cast<std::size_t>(j)]), picture);
            // The flag follows the kind of file found: add-on 1 has a .K7P picture and sets it,
            // while the .K7G pictures of 2 and 3 leave it off.
            EXPECT_EQ(o.AlphaPicture, j == 1);
            for (const TQDSingleObject& obj : o.Model->Objects)
                EXPECT_EQ(obj.Texture.Texture, AddOnTextures[static_cast<std::size_t>(j)].Texture);
        }
        for (int j : r.present)
            Remove("Meshes\\DEMO.ADD\\" + std::to_string(j) + ".K7M");
    }
}

// The sky box: six faces, one picture for all, the night set for an empty name, else the default.
TEST_F(LevelResources, SkyBoxChoice) {
    struct Row {
        const char* name;
        std::vector<std::string> files;
        const char* skyBox;
        const char *base, *extension;
        bool oneForAll;
    };
    // A single face file, NIGHTN.K7G, is enough to choose six faces. The base handed on stops
    // before the face letter. In the last row N.K7G is a lure: an empty name joined with the
    // letter N would match it, so getting ZERO proves that the empty name is handled before any
    // search.
    const std::vector<Row> rows = {
        {"six faces", {"TEXTURES\\SKYBOX\\NIGHTN.K7G"}, "NIGHT", "TEXTURES\\SKYBOX\\NIGHT", ".K7G", false},
        {"one for all", {"TEXTURES\\SKYBOX\\NIGHT.K7G"}, "NIGHT", "TEXTURES\\SKYBOX\\NIGHT", ".K7G", true},
        {"neither", {}, "NIGHT", "TEXTURES\\SKYBOX\\DEFAULT", ".K7G", false},
        {"empty name", {"TEXTURES\\SKYBOX\\N.K7G"}, "", "TEXTURES\\SKYBOX\\ZERO", ".K7P", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const std::string& f : r.files)
            Picture(f);
        SkyBoxName = r.skyBox;
        // A fresh log for each row, so the count of 1 covers this load alone and the recorded sky
        // values cannot come from the row before.
        log = ServiceLog{};
        ASSERT_TRUE(TMainGame::LoadLevelResources(true, false, false));
        EXPECT_EQ(log.Count("LoadSkyBox"), 1);
        EXPECT_EQ(log.skyBase, r.base);
        EXPECT_EQ(log.skyExtension, r.extension);
        EXPECT_EQ(log.skyOneForAll, r.oneForAll);
        EXPECT_EQ(log.skySize, 30.0f);
        EXPECT_EQ(log.skyKey, kTestKey);
        for (const std::string& f : r.files)
            Remove(f);
    }
}

// Every other picture of a level: the set's own or the named one, else the shared fall-back.
TEST_F(LevelResources, PicturesComeFromTheSetOrTheSharedFiles) {
    struct Row {
        const char* name;
        std::vector<std::string> files;
        std::function<void()> level;
        std::function<TQDTexture&()> record;
        const char* expected;
    };
    auto preview = [this]() -> TQDTexture& { return preview_; };
    auto small = [this]() -> TQDTexture& { return small_; };
    auto large = [this]() -> TQDTexture& { return large_; };
    auto sky = [this]() -> TQDTexture& { return sky_; };
    auto target = []() -> TQDTexture& { return TargetTexture; };
    auto low = []() -> TQDTexture& { return LowMarkerTexture; };
    auto high = []() -> TQDTexture& { return HighMarkerTexture; };
    auto shine = []() -> TQDTexture& { return ShineTexture; };
    auto panel = []() -> TQDTexture& { return PanelTexture; };
    auto none = [] {};
    // Where both kinds of file exist, .K7P wins over .K7G, as for the target and the ground. Files
    // named just ".K7G" or ".K7P" are lures for an empty name, which must go straight to the
    // shared picture. In "upside down low shared" the set has only the upright Min.K7P, and the
    // shared MinS.K7P is taken rather than a marker of the wrong look.
    const std::vector<Row> rows = {
        {"sky picture named", {"TEXTURES\\SKYPICS\\DUSK.K7G"}, none, sky, "TEXTURES\\SKYPICS\\DUSK.K7G"},
        {"sky picture missing", {}, none, sky, "TEXTURES\\SKYPICS\\DEFAULT.K7P"},
        {"sky picture empty", {"TEXTURES\\SKYPICS\\.K7G"}, [] { SkyPictureName.clear(); }, sky,
         "TEXTURES\\SKYPICS\\ZERO.K7P"},
        {"target with alpha", {"TEXTURES\\STONES\\GOLD.K7P", "TEXTURES\\STONES\\GOLD.K7G"}, none, target,
         "TEXTURES\\STONES\\GOLD.K7P"},
        {"target plain", {"TEXTURES\\STONES\\GOLD.K7G"}, none, target, "TEXTURES\\STONES\\GOLD.K7G"},
        {"target missing", {}, none, target, "TEXTURES\\STONES\\NEUTRAL.K7G"},
        {"target empty", {"TEXTURES\\STONES\\.K7P"}, [] { TargetTextureName.clear(); }, target,
         "TEXTURES\\STONES\\NEUTRAL.K7G"},
        {"socket of the set", {"TEXTURES\\STONY\\Sockle.K7G"}, none, preview, "TEXTURES\\STONY\\Sockle.K7G"},
        {"socket shared", {}, none, preview, "TEXTURES\\Sockle.K7G"},
        {"ground with alpha", {"TEXTURES\\STONY\\Ground.K7P", "TEXTURES\\STONY\\Ground.K7G"}, none, small,
         "TEXTURES\\STONY\\Ground.K7P"},
        {"ground plain", {"TEXTURES\\STONY\\Ground.K7G"}, none, small, "TEXTURES\\STONY\\Ground.K7G"},
        {"ground shared", {}, none, small, "TEXTURES\\Ground.K7G"},
        {"stones named", {"TEXTURES\\STONES\\ROUGH.K7G"}, none, large, "TEXTURES\\STONES\\ROUGH.K7G"},
        {"stones missing", {}, none, large, "TEXTURES\\STONES\\DEFAULT.K7G"},
        {"low marker of the set", {"TEXTURES\\STONY\\Min.K7P"}, none, low, "TEXTURES\\STONY\\Min.K7P"},
        {"high marker shared", {}, none, high, "TEXTURES\\Max.K7P"},
        {"upside down markers", {"TEXTURES\\STONY\\MaxS.K7P", "TEXTURES\\STONY\\Min.K7P"},
         [] { UpsideDown = true; }, high, "TEXTURES\\STONY\\MaxS.K7P"},
        {"upside down low shared", {"TEXTURES\\STONY\\Min.K7P"}, [] { UpsideDown = true; }, low,
         "TEXTURES\\MinS.K7P"},
        {"shine named", {"TEXTURES\\STONES\\GLOSS.K7G"}, none, shine, "TEXTURES\\STONES\\GLOSS.K7G"},
        {"shine missing", {}, none, shine, "TEXTURES\\STONES\\SPHERE.K7G"},
        {"panel of the set", {"TEXTURES\\STONY\\PRAX.K7P"}, none, panel, "TEXTURES\\STONY\\PRAX.K7P"},
        {"panel shared", {}, none, panel, "TEXTURES\\PRAX.K7P"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const std::string& f : r.files)
            Picture(f);
        r.level();
        ASSERT_TRUE(TMainGame::LoadLevelResources(true, false, false));
        EXPECT_EQ(FileOf(r.record()), r.expected);
        // Checked in every row, not just the ground ones: the flag is on only where the set's
        // Ground.K7P was found, and must go off again when the next load finds a .K7G.
        EXPECT_EQ(GroundAlpha, std::string(r.expected) == "TEXTURES\\STONY\\Ground.K7P");
        for (const std::string& f : r.files)
            Remove(f);
        // The three globals that the rows change; the others still hold what SetUp gave them.
        SkyPictureName = "DUSK";
        TargetTextureName = "GOLD";
        UpsideDown = false;
    }
}

// The panel's layout file goes with its picture: a set's layout only with the set's picture.
TEST_F(LevelResources, PanelLayoutGoesWithItsPicture) {
    struct Row {
        const char* name;
        std::vector<std::string> files;
        const char* layout;
    };
    // The expected path changes from row to row, shared, set, shared, so a layout left over from
    // the load before would fail the comparison.
    const std::vector<Row> rows = {
        {"picture without layout", {"TEXTURES\\STONY\\PRAX.K7P"}, "TEXTURES\\PRAX.CFG"},
        {"picture and layout", {"TEXTURES\\STONY\\PRAX.K7P", "TEXTURES\\STONY\\PRAX.CFG"}, "TEXTURES\\STONY\\PRAX.CFG"},
        {"layout without picture", {"TEXTURES\\STONY\\PRAX.CFG"}, "TEXTURES\\PRAX.CFG"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The .CFG files get picture bytes too: what counts here is that they exist and which path
        // reaches log.panelLayout.
        for (const std::string& f : r.files)
            Picture(f);
        ASSERT_TRUE(TMainGame::LoadLevelResources(true, false, false));
        EXPECT_EQ(log.panelLayout, r.layout);
        for (const std::string& f : r.files)
            Remove(f);
    }
}

// The socket and the ground wear their pictures on their first object.
TEST_F(LevelResources, SocketAndGroundWearTheirPictures) {
    ASSERT_TRUE(TMainGame::LoadLevelResources(true, true, true));
    // Must come before the comparison with the socket, because two null textures would compare
    // equal.
    ASSERT_NE(preview_.Texture, nullptr);
    EXPECT_EQ(SocketModel->Objects[0].Texture.Texture, preview_.Texture);
    EXPECT_EQ(GroundModel->Objects[0].Texture.Texture, small_.Texture);
    EXPECT_EQ(FileOf(BlackTexture), "TEXTURES\\BLACK.K7G");
    EXPECT_EQ(FileOf(particle_), "TEXTURES\\PARTICLE.K7P");
    EXPECT_NE(GridCellModel, nullptr);
    EXPECT_NE(GoalHeightModel, nullptr);
}

// A level asking for a reflection on a device without its render target gets none.
TEST_F(LevelResources, ReflectionNeedsTheRenderTarget) {
    struct Row {
        bool ready, wanted, on;
        const char* distortion;
    };
    for (const Row r : {Row{false, true, false, "none"}, Row{true, true, true, "TEXTURES\\DISORT.K7G"},
                        Row{true, false, false, "none"}}) {
        SCOPED_TRACE(std::to_string(r.ready) + std::to_string(r.wanted));
        // The second row loads this picture and the third expects none, so what an earlier row
        // loaded has to go first.
        DistortionTexture.ReleaseTexture();
        ReflectionTargetReady = r.ready;
        ReflectionOn = r.wanted;
        ASSERT_TRUE(TMainGame::LoadLevelResources(true, false, false));
        // The load writes this global as well as reading it: in the first row it goes in true and
        // comes out false, since the target is not ready.
        EXPECT_EQ(ReflectionOn, r.on);
        EXPECT_EQ(FileOf(DistortionTexture), r.distortion);
    }
}

// The three flags choose what is loaded.
TEST_F(LevelResources, FlagsChooseMeshesPicturesAndTheFixedOnes) {
    // The first flag stands for the level's pictures, the second for its meshes and the third for
    // the fixed resources. BlackTexture stays empty here although the third flag is set, so the
    // fixed pictures need the first flag too.
    ASSERT_TRUE(TMainGame::LoadLevelResources(false, true, true));
    EXPECT_NE(GridCellModel, nullptr);
    EXPECT_NE(SocketModel, nullptr);
    EXPECT_EQ(preview_.Texture, nullptr);
    EXPECT_EQ(BlackTexture.Texture, nullptr);
    EXPECT_EQ(log.Count("LoadSkyBox"), 0);

    TQDModel* const cell = GridCellModel;
    TQDModel* const socket = SocketModel;
    ASSERT_TRUE(TMainGame::LoadLevelResources(true, false, true));
    // The same pointer means that the mesh was left alone, not loaded again from the same file.
    EXPECT_EQ(SocketModel, socket);
    EXPECT_NE(BlackTexture.Texture, nullptr);
    EXPECT_NE(preview_.Texture, nullptr);
    // A load of pictures alone must still put the new picture on the socket mesh that is already
    // there.
    EXPECT_EQ(SocketModel->Objects[0].Texture.Texture, preview_.Texture);

    // Emptied so that finding it still empty after the next load proves that the fixed pictures
    // were skipped.
    BlackTexture.ReleaseTexture();
    ASSERT_TRUE(TMainGame::LoadLevelResources(true, true, false));
    EXPECT_EQ(GridCellModel, cell);  // the fixed meshes stay
    EXPECT_EQ(BlackTexture.Texture, nullptr);
    EXPECT_NE(SocketModel, nullptr);
}

// A missing shared file, or a model that cannot be read, changes nothing and says which file.
TEST_F(LevelResources, AMissingRequiredFileKeepsThePreviousResources) {
    // A complete load first, so that there is something to keep when the later loads fail.
    ASSERT_TRUE(TMainGame::LoadLevelResources(true, true, true));
    TQDModel* const socket = SocketModel;
    TQDModel* const stone = StoneModels[1];
    TQDTexture* const shineBefore = &ShineTexture;
    // Widths serve as marks again: WriteBaseline gives each rewritten picture a new width, so a
    // picture replaced by a failed load would show up as a different number.
    const std::int32_t shineWidth = ShineTexture.Width;
    const std::int32_t previewWidth = preview_.Width;
    struct Row {
        const char* name;
        std::function<void()> damage;
        std::function<void()> level;
        const char* says;
    };
    // Each row breaks one thing through the disk or the level's globals. Shape 9 has no file at
    // all, so DUMMY9.K7M is named. The unreadable mesh exists but holds three bytes, less than the
    // six of a 3DS chunk header. The distortion row also marks the render target as ready, because
    // otherwise the reflection would be turned off and its picture not be needed.
    const std::vector<Row> rows = {
        {"shared picture", [this] { Remove("TEXTURES\\STONES\\SPHERE.K7G"); }, [] {}, "TEXTURES\\STONES\\SPHERE.K7G"},
        {"shared ground mesh", [this] { Remove("Meshes\\G.K7M"); }, [] {}, "Meshes\\G.K7M"},
        {"hull of a shape", [] {}, [] { KindShapes[2] = 9; }, "MESHES\\STONES\\DUMMY9.K7M"},
        {"comic outline of a shape", [this] { Remove("MESHES\\STONES\\Comix5.K7M"); }, [] { ComicLook = true; },
         "MESHES\\STONES\\Comix5.K7M"},
        {"socket mesh unreadable",
         [this] { WriteBytes(dir, "Meshes\\Sockle\\DEFAULT.K7M", kTestKey, vcl::Bytes{1, 2, 3}); }, [] {},
         "cannot be read"},
        {"reflection's distortion",
         [this] { Remove("TEXTURES\\DISORT.K7G"); },
         [] {
             ReflectionTargetReady = true;
             ReflectionOn = true;
         },
         "TEXTURES\\DISORT.K7G"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.damage();
        r.level();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TMainGame::LoadLevelResources(true, true, false));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(r.says), std::string::npos) << message;
        // Equal pointers show that the old models are still in place: a failed load may not swap
        // in some of the new ones.
        EXPECT_EQ(SocketModel, socket);
        EXPECT_EQ(StoneModels[1], stone);
        EXPECT_EQ(shineBefore->Width, shineWidth);
        EXPECT_EQ(preview_.Width, previewWidth);
        WriteBaseline();  // every file back, the level as before
        LevelNames();
    }
}

// Loading again replaces every model: the old ones go (the sanitizer's leak check counts them).
TEST_F(LevelResources, LoadingAgainReplacesTheModels) {
    // The comic look comes first because it fills the outline slots; the plain load after it has
    // to empty them again, which the null checks below confirm.
    ComicLook = true;
    ASSERT_TRUE(TMainGame::LoadLevelResources(true, true, true));
    ComicLook = false;
    ASSERT_TRUE(TMainGame::LoadLevelResources(true, true, true));
    EXPECT_EQ(SocketOutlineModel, nullptr);
    EXPECT_EQ(GroundOutlineModel, nullptr);
    ASSERT_NE(ShadowVolumes[1], nullptr);
    EXPECT_EQ(ShadowVolumes[1]->Model, &StoneOutlineModels[1]);
    // Kinds above the count keep an earlier level's models.
    TQDModel* const second = StoneModels[2];
    // Kind 2 now lies outside the count, so the load must neither free nor replace its model.
    KindCount = 1;
    ASSERT_TRUE(TMainGame::LoadLevelResources(false, true, false));
    EXPECT_EQ(StoneModels[2], second);
}
