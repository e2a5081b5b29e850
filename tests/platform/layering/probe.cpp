// One include, named by the target that builds this file.
#include LAYERING_HEADER
