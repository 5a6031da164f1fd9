// The generators that fill the demo data set. Each adds the files of one kind.
#pragma once

#include "DataSet.h"

#include <string>

namespace mkdata {

// Text files kept as plain sources under content/DATAS (lists, level texts, info pages).
void AddContentFiles(DataSet& set, const std::string& contentDir);

// "DEFRESO.TXT", the design resolution.
void AddSettingsFiles(DataSet& set, const std::string& contentDir);

// The 14 lines of a settings file "FIRSTINT.CFG" with the given screen code, language and
// anti-aliasing level and the game's defaults otherwise (for tests; the demo data ships none,
// so a first start asks for the language).
vcl::TStringList SettingsFileLines(const std::string& screenCode, int language, int antiAliasLevel);

// The meshes: stones, socket, ground, silhouette cell, markers and the add-on object (.K7M).
void AddModels(DataSet& set, const std::string& contentDir);
// The collision shapes of the ground, the default socket and the stone kinds (COLS\...).
void AddCollisionShapes(DataSet& set, const std::string& contentDir);

// The sky-box sets "DEFAULT" (.K7G) and "ZERO" (.K7P) and the screen backgrounds
// "GRAPHICS\BACKPIC.K7G" and "GRAPHICS\SPLASH1.K7G" to "SPLASH3.K7G".
void AddSkyAndBackgrounds(DataSet& set, const std::string& contentDir);
// The shared pictures (PNG inside .K7G/.K7P): "GRAPHICS\DEFAULT.K7G", "GRAPHICS\CURSOR.K7P".
void AddPictures(DataSet& set, const std::string& contentDir);

// The menu pages' pictures: the page backgrounds "GRAPHICS\M-<page>.K7G", the information
// pages' "GRAPHICS\Mp<page>-<text>-<text page>.K7G", the solved set's "GRAPHICS\CONGR.K7G", the
// preview frames "GRAPHICS\CORNER.K7P" and "GRAPHICS\CORNER2.K7P", and the stand-in preview
// "LEVELS\NA.K7G".
void AddMenuPictures(DataSet& set, const std::string& contentDir);
// The demo levels' preview pictures "LEVELS\<set>\<picture number>.K7G".
void AddLevelPreviews(DataSet& set, const std::string& contentDir);
// The information pages' texts "INFOS\<NAME><language>.TXT" from content/INFOS.
void AddInfoTexts(DataSet& set, const std::string& contentDir);
// The loading screen and the first pages: "GRAPHICS\SPLASH.K7G" with its progress bar, the
// bar's cover "GRAPHICS\SPLASHB.K7G", the backgrounds "GRAPHICS\M-1.K7G" and
// "GRAPHICS\LANGUAGE.K7G", and the exit pictures "GRAPHICS\SPLASH<n>-<language>.K7G".
void AddLoadingScreens(DataSet& set, const std::string& contentDir);

// The demo bitmap font "DEMO": "FONTS.TXT", "FONTS\DEMO3.K7P" and its metrics "FONTS\DEMO3.OFS".
void AddFonts(DataSet& set, const std::string& contentDir);

// The folder of the level sets, "LEVELS", which start-up enters.
void AddLevelFolders(DataSet& set, const std::string& contentDir);
// The demo level sets: kDemoLevelSet "LEVELS\MAIN\1.LVL" to "5.LVL" and "7.LVL" to "12.LVL" (6 is
// the tangram level), and the second set "LEVELS\MORE\1.LVL" to "3.LVL".
void AddLevels(DataSet& set, const std::string& contentDir);
// The record the demo ships: "LEVELS\MAIN\HISCORE\2.REC".
void AddDemoRecords(DataSet& set, const std::string& contentDir);
extern const char* const kDemoLevelSet;
// The pictures of the play scene under "TEXTURES\" (shared ones, the sets "PLASTIC" and "MARBLE",
// stone textures, sky pictures, the add-on set's picture).
void AddLevelTextures(DataSet& set, const std::string& contentDir);
// The tile footprints "StSil.txt" of the demo stone shapes.
void AddTileFootprints(DataSet& set, const std::string& contentDir);

// The demo tangram level after the demo levels, "LEVELS\MAIN\<n>.LVL", and its tangram target
// "LEVELS\MAIN\TGR\<n>.RTG".
void AddTangramLevels(DataSet& set, const std::string& contentDir);

// The message panel: its picture "TEXTURES\PRAX.K7P" (the normal, solved and failed panels and
// the coach in two poses) and its layout "TEXTURES\PRAX.CFG".
void AddMessagePanel(DataSet& set, const std::string& contentDir);
// The big hints "INFOS\BIGHINTS\<n>.TXT" in English and German with their pictures.
void AddBigHints(DataSet& set, const std::string& contentDir);
// The demo tutorials "LEVELS\MAIN\-5.LVL" to "0.LVL" with their scripts "<n>.TUT".
void AddTutorials(DataSet& set, const std::string& contentDir);

// Runs every generator in order.
void BuildDemoData(DataSet& set, const std::string& contentDir);

} // namespace mkdata
