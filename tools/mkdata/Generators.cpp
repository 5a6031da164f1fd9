#include "Generators.h"

namespace mkdata {

void BuildDemoData(DataSet& set, const std::string& contentDir) {
    AddContentFiles(set, contentDir);
    AddCollisionShapes(set, contentDir);
}

} // namespace mkdata
