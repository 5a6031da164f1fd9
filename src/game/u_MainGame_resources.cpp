// The level's meshes and pictures. Every set-specific file falls back to a shared one; the shared
// files must exist. New meshes are read into temporaries and every shared picture is looked for
// before anything is replaced, so a level with a missing file keeps the previous level's look.
#include "u_MainGame.h"

#include "u_Encrypt.h"
#include "u_LevelSetup.h"
#include "u_qdmodel.h"
#include "u_shadowvolumes.h"
#include "u_texture.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include <memory>
#include <vector>

namespace {

using ModelPtr = std::unique_ptr<TQDModel>;

// Reads a model; nothing when the file cannot be read or holds no object.
ModelPtr ReadModel(const std::string& file) {
    // The model stays owned by the smart pointer until the end, so both failure exits free it
    // without further work.
    auto model = std::make_unique<TQDModel>();
    try {
        model->LoadFromFile(file, TEncrypt::kDecipher, FileCipherKey, false, true, false);
    } catch (const vcl::Exception&) {
        return nullptr;
    }
    // A load that does not throw can still leave nothing to draw. The caller gets the same null
    // for an unreadable file and for one without objects.
    if (!model->Loaded || model->ObjectCount < 1)
        return nullptr;
    return model;
}

// The meshes of one load, read before any of the old ones goes.
struct TMeshPlan {
    // These four stay null unless the fixed meshes were asked for, and CommitMeshes must then
    // leave the old ones alone.
    ModelPtr GridCell, GoalHeight, GoalLeft, GoalRight;
    // Indexed by add-on number 1..3; entry 0 is unused.
    std::array<ModelPtr, 4> AddOns;
    std::uint8_t AddOnCount = 0;
    ModelPtr Socket, Ground, SocketOutline, GroundOutline;
    // Indexed by kind number, so entry 0 stays null, as do the entries above KindCount.
    std::array<ModelPtr, kMaxKinds + 1> Stones, Hulls, Outlines;
};

// Reads the required models of one plan and remembers the first failure. Callers can chain any
// number of reads and ask Ok() once at the end.
class MeshReader {
public:
    explicit MeshReader(std::string& why) : why_(why) {}
    bool Ok() const { return ok_; }

    // A file the level cannot do without.
    ModelPtr Required(const std::string& file) {
        // After a failure nothing more is read. This saves time and keeps why_ on the first reason
        // instead of a later one.
        if (!ok_)
            return nullptr;
        ModelPtr m = ReadModel(file);
        if (!m) {
            why_ = vcl::FileExists(file) ? "the model \"" + file + "\" cannot be read"
                                         : "the file \"" + file + "\" is missing";
            ok_ = false;
        }
        return m;
    }

private:
    // Refers to the caller's string, which has to outlive the reader.
    std::string& why_;
    bool ok_ = true;
};

// Fills the plan without touching a model in use. When it returns false, why holds the reason, and
// the models read so far are freed with the plan.
bool PlanMeshes(bool fixed, TMeshPlan& plan, std::string& why) {
    MeshReader in(why);
    if (fixed) {
        plan.GridCell = in.Required("Meshes\\TGRStone.K7M");
        plan.GoalHeight = in.Required("Meshes\\GoalT.K7M");
        plan.GoalLeft = in.Required("Meshes\\GoalL.K7M");
        plan.GoalRight = in.Required("Meshes\\GoalR.K7M");
    }
    // Add-ons are numbered 1, 2, 3 without gaps: the first one missing (or unreadable) ends the
    // set, so the objects 1..AddOnCount are exactly those with a model.
    if (!AddOnSetName.empty()) {
        for (int j = 1; j <= 3; ++j) {
            const std::string file = "Meshes\\" + AddOnSetName + ".ADD\\" + std::to_string(j) + ".K7M";
            if (!vcl::FileExists(file))
                break;
            // Read directly and not through Required, because a bad add-on must not make the whole
            // level fail.
            ModelPtr m = ReadModel(file);
            if (!m)
                break;
            // Model and count advance together. If 1.K7M and 3.K7M exist but 2.K7M does not, the
            // loop stops at 2, the count is 1 and the third file is never read.
            plan.AddOns[static_cast<std::size_t>(j)] = std::move(m);
            plan.AddOnCount = static_cast<std::uint8_t>(j);
        }
    }
    plan.Socket = in.Required(
        SetFileOrShared(SocketName, "Meshes\\Sockle\\" + SocketName + ".K7M", "Meshes\\Sockle\\DEFAULT.K7M"));
    // Only the comic look fills the two outline plans. Otherwise they stay null, and committing
    // them removes the outlines of an earlier comic level.
    if (ComicLook) {
        plan.Ground = in.Required(
            SetFileOrShared(GroundSetName, "Meshes\\" + GroundSetName + "\\GComix.K7M", "Meshes\\GComix.K7M"));
        plan.SocketOutline = in.Required(
            SetFileOrShared(SocketName, "Meshes\\Sockle\\" + SocketName + "S.K7M", "Meshes\\Sockle\\DEFAULT.K7M"));
        plan.GroundOutline = in.Required(
            SetFileOrShared(GroundSetName, "Meshes\\" + GroundSetName + "\\GComixS.K7M", "Meshes\\GComixS.K7M"));
    } else {
        plan.Ground =
            in.Required(SetFileOrShared(GroundSetName, "Meshes\\" + GroundSetName + "\\G.K7M", "Meshes\\G.K7M"));
    }
    // The first letter picks the drawn stones, the second the models used as outlines outside the
    // comic look. A missing letter falls back to D or Y.
    const std::string first(1, MeshLetters.size() > 0 ? MeshLetters[0] : 'D');
    const std::string second(1, MeshLetters.size() > 1 ? MeshLetters[1] : 'Y');
    // With letters "AB" and shape 3, the stone is A3.K7M and the outline B3.K7M, each replaced by
    // DUMMY3.K7M when its file does not exist. The hull is DUMMY3.K7M in any case, so that file is
    // required even if both others exist.
    for (int i = 1; i <= KindCount && i <= kMaxKinds; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::string s = std::to_string(KindShapes[k]);
        const std::string dummy = "MESHES\\STONES\\DUMMY" + s + ".K7M";
        const std::string drawn = "MESHES\\STONES\\" + first + s + ".K7M";
        const std::string other = "MESHES\\STONES\\" + second + s + ".K7M";
        plan.Stones[k] = in.Required(vcl::FileExists(drawn) ? drawn : dummy);
        plan.Hulls[k] = in.Required(dummy);
        plan.Outlines[k] = in.Required(ComicLook ? "MESHES\\STONES\\Comix" + s + ".K7M"
                                                 : (vcl::FileExists(other) ? other : dummy));
    }
    return in.Ok();
}

// The variable owns its model. The old one is deleted and the new one taken over; a null next
// leaves the variable null.
void Replace(TQDModel*& cell, ModelPtr next) {
    delete cell;
    cell = next.release();
}

void ReplaceWithShadow(TQDModel*& cell, TShadowVolume*& volume, ModelPtr next) {
    // The volume goes before its model, so that it never outlives the object it reads. Clearing
    // the pointer matters when no new model follows.
    delete volume;
    volume = nullptr;
    Replace(cell, std::move(next));
    // The volume reads the model through the variable that holds it.
    if (cell)
        volume = new TShadowVolume(cell, 1);
}

// Moves the models out of the plan into the game's variables. It must run only after PlanMeshes
// succeeded, since a null entry deletes the model in use.
void CommitMeshes(bool fixed, TMeshPlan& plan) {
    // Without this test a load that skips the fixed meshes would replace them with the plan's
    // nulls.
    if (fixed) {
        Replace(GridCellModel, std::move(plan.GridCell));
        Replace(GoalHeightModel, std::move(plan.GoalHeight));
        Replace(GoalLeftModel, std::move(plan.GoalLeft));
        Replace(GoalRightModel, std::move(plan.GoalRight));
    }
    // Runs over all three add-ons, not just the new count. Going from three add-ons to one thus
    // deletes the models and volumes of 2 and 3.
    for (int j = 1; j <= 3; ++j) {
        TAddOnObject& o = AddOnObjects[static_cast<std::size_t>(j)];
        ReplaceWithShadow(o.Model, o.ShadowVolume, std::move(plan.AddOns[static_cast<std::size_t>(j)]));
    }
    AddOnCount = plan.AddOnCount;
    ReplaceWithShadow(SocketModel, ShadowVolumes[0], std::move(plan.Socket));
    Replace(GroundModel, std::move(plan.Ground));
    Replace(SocketOutlineModel, std::move(plan.SocketOutline));
    Replace(GroundOutlineModel, std::move(plan.GroundOutline));
    for (int i = 1; i <= KindCount && i <= kMaxKinds; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The pointer must be cleared here, because ReplaceWithShadow deletes the volume again
        // below.
        delete ShadowVolumes[k];
        ShadowVolumes[k] = nullptr;
        Replace(StoneModels[k], std::move(plan.Stones[k]));
        Replace(StoneHullModels[k], std::move(plan.Hulls[k]));
        // The shadow volume of a kind is built from its outline model, not from the drawn stone.
        ReplaceWithShadow(StoneOutlineModels[k], ShadowVolumes[k], std::move(plan.Outlines[k]));
    }
}

// One picture to load: its record, the file chosen, the mip levels.
struct TPictureLoad {
    // Not owned: it points at the game's own record, which LoadTexture fills in place.
    TQDTexture* Record;
    std::string File;
    std::uint32_t MipLevels;
};

// The shared records of the menu and the play screens; start-up makes them, or the first load.
TQDTexture* SharedRecord(TQDTexture*& cell) {
    // Creates the record once and then keeps it, so the pointers stored in a plan stay valid until
    // the commit.
    if (!cell)
        cell = new TQDTexture;
    return cell;
}

// The set's file when it exists, else the shared one, which must exist.
class PicturePlanner {
public:
    explicit PicturePlanner(std::string& why) : why_(why) {}
    bool Ok() const { return ok_; }

    // Returns the name even when the file is missing, so planning runs on. The plan may be used
    // only if Ok() holds at the end.
    std::string Shared(const std::string& file) {
        if (ok_ && !vcl::FileExists(file)) {
            why_ = "the file \"" + file + "\" is missing";
            ok_ = false;
        }
        return file;
    }
    // Shared is called only when the set has no file of its own, so a missing shared picture does
    // no harm to a set that replaces it.
    std::string SetOrShared(const std::string& setFile, const std::string& sharedFile) {
        return !LevelTextureSet.empty() && vcl::FileExists(setFile) ? setFile : Shared(sharedFile);
    }
    std::string Texture(const std::string& set, const std::string& name) {
        return "TEXTURES\\" + set + "\\" + name;
    }

private:
    std::string& why_;
    bool ok_ = true;
};

// Holds file names and flags only; the pictures themselves are read in CommitPictures.
struct TPicturePlan {
    std::string SkyBase, SkyExtension;
    bool SkyOneForAll = false;
    std::vector<TPictureLoad> Loads;
    std::array<bool, 4> AddOnAlpha{};
    bool GroundAlpha = false;
    bool Reflection = false;
    std::string PanelLayout;
};

// The add-on count is a parameter because AddOnCount still describes the previous level while new
// meshes are only planned.
bool PlanPictures(bool fixed, std::uint8_t addOnCount, TPicturePlan& plan, std::string& why) {
    PicturePlanner in(why);
    const std::string& set = LevelTextureSet;
    if (fixed) {
        plan.Loads.push_back({&BlackTexture, in.Shared("TEXTURES\\BLACK.K7G"), 0});
        plan.Loads.push_back({SharedRecord(ParticleTexture), in.Shared("TEXTURES\\PARTICLE.K7P"), 0});
    }

    const std::string sky = "TEXTURES\\SKYBOX\\" + SkyBoxName;
    // The file ending in N stands for a sky with separate pictures. If only the plain name exists,
    // that one picture serves all sides.
    if (!SkyBoxName.empty() && vcl::FileExists(sky + "N.K7G")) {
        plan.SkyBase = sky;
        plan.SkyExtension = ".K7G";
    } else if (!SkyBoxName.empty() && vcl::FileExists(sky + ".K7G")) {
        plan.SkyBase = sky;
        plan.SkyExtension = ".K7G";
        plan.SkyOneForAll = true;
    } else if (SkyBoxName.empty()) {
        plan.SkyBase = "TEXTURES\\SKYBOX\\ZERO";
        plan.SkyExtension = ".K7P";
    } else {
        plan.SkyBase = "TEXTURES\\SKYBOX\\DEFAULT";
        plan.SkyExtension = ".K7G";
    }

    const std::string skyPicture = "TEXTURES\\SKYPICS\\" + SkyPictureName + ".K7G";
    // An empty name chooses ZERO, while a name without a file chooses DEFAULT.
    plan.Loads.push_back({SharedRecord(NextBackgroundTexture),
                          !SkyPictureName.empty() && vcl::FileExists(skyPicture)
                              ? skyPicture
                              : in.Shared(SkyPictureName.empty() ? "TEXTURES\\SKYPICS\\ZERO.K7P"
                                                                 : "TEXTURES\\SKYPICS\\DEFAULT.K7P"),
                          0});

    for (int j = 1; j <= addOnCount && j <= 3; ++j) {
        const std::string base = "TEXTURES\\" + AddOnSetName + ".ADD\\" + std::to_string(j);
        std::string file;
        // The .K7P file wins over the .K7G one and marks the add-on as having alpha.
        if (vcl::FileExists(base + ".K7P")) {
            file = base + ".K7P";
            plan.AddOnAlpha[static_cast<std::size_t>(j)] = true;
        } else {
            file = vcl::FileExists(base + ".K7G") ? base + ".K7G" : in.Shared("TEXTURES\\AddOn.K7G");
        }
        plan.Loads.push_back({&AddOnTextures[static_cast<std::size_t>(j)], file, 0});
    }

    const std::string target = "TEXTURES\\STONES\\" + TargetTextureName;
    std::string targetFile;
    if (!TargetTextureName.empty() && vcl::FileExists(target + ".K7P"))
        targetFile = target + ".K7P";
    else if (!TargetTextureName.empty() && vcl::FileExists(target + ".K7G"))
        targetFile = target + ".K7G";
    else
        targetFile = in.Shared("TEXTURES\\STONES\\NEUTRAL.K7G");
    plan.Loads.push_back({&TargetTexture, targetFile, 0});

    plan.Loads.push_back(
        {SharedRecord(PreviewTexture), in.SetOrShared(in.Texture(set, "Sockle.K7G"), "TEXTURES\\Sockle.K7G"), 0});

    std::string groundFile;
    // This bypasses SetOrShared, so it has to test for an empty set name itself.
    if (!set.empty() && vcl::FileExists(in.Texture(set, "Ground.K7P"))) {
        groundFile = in.Texture(set, "Ground.K7P");
        plan.GroundAlpha = true;
    } else {
        groundFile = in.SetOrShared(in.Texture(set, "Ground.K7G"), "TEXTURES\\Ground.K7G");
    }
    plan.Loads.push_back({SharedRecord(SmallOverlayTexture), groundFile, 0});

    const std::string stones = "TEXTURES\\STONES\\" + StoneTextureName + ".K7G";
    plan.Loads.push_back({SharedRecord(LargeOverlayTexture),
                          !StoneTextureName.empty() && vcl::FileExists(stones)
                              ? stones
                              : in.Shared("TEXTURES\\STONES\\DEFAULT.K7G"),
                          0});

    const std::string low = UpsideDown ? "MinS.K7P" : "Min.K7P";
    const std::string high = UpsideDown ? "MaxS.K7P" : "Max.K7P";
    plan.Loads.push_back({&LowMarkerTexture, in.SetOrShared(in.Texture(set, low), "TEXTURES\\" + low), 0});
    plan.Loads.push_back({&HighMarkerTexture, in.SetOrShared(in.Texture(set, high), "TEXTURES\\" + high), 0});

    const std::string shine = "TEXTURES\\STONES\\" + ShineTextureName + ".K7G";
    plan.Loads.push_back({&ShineTexture,
                          !ShineTextureName.empty() && vcl::FileExists(shine)
                              ? shine
                              : in.Shared("TEXTURES\\STONES\\SPHERE.K7G"),
                          0});

    // The distortion picture is looked for only when reflection will be used, so its absence
    // cannot stop a level without reflection.
    plan.Reflection = ReflectionTargetReady && ReflectionOn;
    if (plan.Reflection)
        plan.Loads.push_back(
            {&DistortionTexture, in.SetOrShared(in.Texture(set, "DISORT.K7G"), "TEXTURES\\DISORT.K7G"), 0});

    const std::string panel = in.Texture(set, "PRAX.K7P");
    if (!set.empty() && vcl::FileExists(panel)) {
        plan.Loads.push_back({&PanelTexture, panel, 1});
        // The layout follows the panel picture. A set's PRAX.CFG counts only beside its own
        // PRAX.K7P; with the shared panel it is ignored.
        const std::string layout = in.Texture(set, "PRAX.CFG");
        plan.PanelLayout = vcl::FileExists(layout) ? layout : "TEXTURES\\PRAX.CFG";
    } else {
        plan.Loads.push_back({&PanelTexture, in.Shared("TEXTURES\\PRAX.K7P"), 1});
        plan.PanelLayout = "TEXTURES\\PRAX.CFG";
    }
    return in.Ok();
}

void GiveTexture(TQDModel* model, const TQDTexture& texture, bool everyObject) {
    if (!model)
        return;
    // With everyObject false only the first object gets the texture and the others keep theirs.
    for (TQDSingleObject& o : model->Objects) {
        o.Texture = texture;
        if (!everyObject)
            break;
    }
}

void CommitPictures(const TPicturePlan& plan) {
    MainGameServices.LoadSkyBox(plan.SkyBase, plan.SkyExtension, 30.0f, FileCipherKey, plan.SkyOneForAll);
    // Entries beyond the new add-on count are false in the plan, which clears flags left by the
    // previous level.
    for (int j = 1; j <= 3; ++j)
        AddOnObjects[static_cast<std::size_t>(j)].AlphaPicture = plan.AddOnAlpha[static_cast<std::size_t>(j)];
    GroundAlpha = plan.GroundAlpha;
    for (const TPictureLoad& load : plan.Loads) {
        try {
            LoadTexture(load.File, 0, load.MipLevels, *load.Record, TEncrypt::kDecipher, FileCipherKey, false, true);
        } catch (const vcl::Exception& e) {
            // The file went away since it was looked for: the record keeps its old picture.
            ReportGameProblem(std::string("A level picture cannot be loaded: ") + e.what());
        }
    }
    // Comes after the loading loop, so that the models receive the new pictures. PlanPictures has
    // made both records by then.
    GiveTexture(SocketModel, *PreviewTexture, false);
    GiveTexture(GroundModel, *SmallOverlayTexture, false);
    if (!plan.Reflection)
        ReflectionOn = false;
    MainGameServices.LoadPanelLayout(plan.PanelLayout);
    for (int j = 1; j <= AddOnCount && j <= 3; ++j)
        GiveTexture(AddOnObjects[static_cast<std::size_t>(j)].Model, AddOnTextures[static_cast<std::size_t>(j)],
                    true);
}

} // namespace

// Works in two phases: everything asked for is planned first, and only then is anything replaced.
bool TMainGame::LoadLevelResources(bool Textures, bool Meshes, bool Fixed) {
    std::string why;
    TMeshPlan meshes;
    TPicturePlan pictures;
    bool ok = true;
    if (Meshes)
        ok = PlanMeshes(Fixed, meshes, why);
    // If the old level had three add-ons and the new meshes bring one, only one add-on picture is
    // planned.
    if (ok && Textures)
        ok = PlanPictures(Fixed, Meshes ? meshes.AddOnCount : AddOnCount, pictures, why);
    if (!ok) {
        ReportGameProblem("The level's meshes and pictures cannot be loaded (" + why +
                          "); the previous ones stay.");
        return false;
    }
    // Meshes go first, because CommitPictures hands its textures to the new models and reads the
    // new AddOnCount.
    if (Meshes)
        CommitMeshes(Fixed, meshes);
    if (Textures)
        CommitPictures(pictures);
    // Also true when a picture failed to load during the commit; that is only reported.
    return true;
}
