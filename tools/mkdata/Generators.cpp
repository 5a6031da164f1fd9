/*
 * Fills the data set by running the generators one after another on the same DataSet, each adding
 * to what the earlier ones left.
 */
#include "Generators.h"

#include "Music.h"
#include "Sounds.h"

namespace mkdata {

void BuildDemoData(DataSet& set, const std::string& contentDir) {
    // Content files go in first, so a later generator that adds the same disk path replaces the
    // content file, because DataSet::Add lets the last one win.
    AddContentFiles(set, contentDir);
    AddSettingsFiles(set, contentDir);
    AddModels(set, contentDir);
    AddSounds(set, contentDir);
    AddMusic(set, contentDir);
    AddSkyAndBackgrounds(set, contentDir);
    AddPictures(set, contentDir);
    AddLoadingScreens(set, contentDir);
    AddCollisionShapes(set, contentDir);
    AddLevelFolders(set, contentDir);
    AddDemoRecords(set, contentDir);
    AddLevelTextures(set, contentDir);
    AddMessagePanel(set, contentDir);
    AddLevels(set, contentDir);
    AddTutorials(set, contentDir);
    AddBigHints(set, contentDir);
    AddTileFootprints(set, contentDir);
    AddTangramLevels(set, contentDir);
    AddLevelPreviews(set, contentDir);
    AddMenuPictures(set, contentDir);
    AddInfoTexts(set, contentDir);
    AddFonts(set, contentDir);
}

void AddLevelFolders(DataSet& set, const std::string&) {
    set.AddFolder("LEVELS");
}

} // namespace mkdata
