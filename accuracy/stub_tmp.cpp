#include "families.h"
namespace accuracy {
void MeasureGeometry(Report&) {}
void MeasureScalars(Report&) {}
int SelfTest() { return 0; }
}
