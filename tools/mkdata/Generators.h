// The generators that fill the demo data set. Each adds the files of one kind.
#pragma once

#include "DataSet.h"

#include <string>

namespace mkdata {

// Text files kept as plain sources under content/DATAS (lists, level texts, info pages).
void AddContentFiles(DataSet& set, const std::string& contentDir);

// The collision shapes of the ground, the default socket and the stone kinds (COLS\...).
void AddCollisionShapes(DataSet& set, const std::string& contentDir);

// Runs every generator in order.
void BuildDemoData(DataSet& set, const std::string& contentDir);

} // namespace mkdata
