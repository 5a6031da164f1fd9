#include "Generators.h"

namespace mkdata {

void BuildDemoData(DataSet& set, const std::string& contentDir) {
    AddContentFiles(set, contentDir);
    AddSettingsFiles(set, contentDir);
    AddModels(set, contentDir);
}

} // namespace mkdata
