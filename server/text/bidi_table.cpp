// Bidirectional classes by range. Generated once from the class lists and kept
// as data; codes outside these ranges get their class from the block defaults in
// bidi.cpp.
#include "server/text/script_tables.h"

namespace qe {

const BidiRange kBidiRanges[kBidiRangeCount] = {
    {0x0009, 1, BidiClass::S}, {0x0020, 1, BidiClass::WS}, {0x0023, 3, BidiClass::ET},
    {0x0028, 2, BidiClass::ON}, {0x002B, 1, BidiClass::ET}, {0x002C, 1, BidiClass::CS},
    {0x002D, 1, BidiClass::ET}, {0x002E, 1, BidiClass::CS}, {0x002F, 1, BidiClass::ES},
    {0x0030, 10, BidiClass::EN}, {0x003A, 1, BidiClass::CS}, {0x003C, 1, BidiClass::ON},
    {0x003E, 1, BidiClass::ON}, {0x005B, 1, BidiClass::ON}, {0x005D, 1, BidiClass::ON},
    {0x007B, 1, BidiClass::ON}, {0x007D, 1, BidiClass::ON}, {0x007F, 33, BidiClass::BN},
    {0x00A0, 1, BidiClass::CS}, {0x00A2, 4, BidiClass::ET}, {0x00B0, 2, BidiClass::ET},
    {0x00B2, 2, BidiClass::EN}, {0x00B9, 1, BidiClass::EN}, {0x0300, 79, BidiClass::NSM},
    {0x0360, 3, BidiClass::NSM}, {0x0483, 4, BidiClass::NSM}, {0x0488, 1, BidiClass::NSM},
    {0x0591, 17, BidiClass::NSM}, {0x05A3, 23, BidiClass::NSM}, {0x05BB, 3, BidiClass::NSM},
    {0x05BF, 1, BidiClass::NSM}, {0x05C1, 2, BidiClass::NSM}, {0x05C4, 1, BidiClass::NSM},
    {0x060C, 1, BidiClass::CS}, {0x064B, 11, BidiClass::NSM}, {0x066A, 1, BidiClass::ET},
    {0x0670, 1, BidiClass::NSM}, {0x06D6, 24, BidiClass::NSM}, {0x06F0, 10, BidiClass::EN},
    {0x06FF, 1, BidiClass::NSM}, {0x070F, 1, BidiClass::BN}, {0x0711, 1, BidiClass::NSM},
    {0x0730, 27, BidiClass::NSM}, {0x07A6, 11, BidiClass::NSM}, {0x0E3F, 1, BidiClass::ET},
    {0x17DB, 1, BidiClass::ET}, {0x2000, 11, BidiClass::WS}, {0x200B, 3, BidiClass::BN},
    {0x2028, 1, BidiClass::WS}, {0x2029, 1, BidiClass::B}, {0x202A, 1, BidiClass::LRE},
    {0x202B, 1, BidiClass::RLE}, {0x202C, 1, BidiClass::PDF}, {0x202D, 1, BidiClass::LRO},
    {0x202E, 1, BidiClass::RLO}, {0x202F, 1, BidiClass::WS}, {0x2030, 5, BidiClass::ET},
    {0x206A, 6, BidiClass::BN}, {0x2070, 1, BidiClass::EN}, {0x2074, 6, BidiClass::EN},
    {0x207A, 2, BidiClass::ET}, {0x2080, 10, BidiClass::EN}, {0x208A, 2, BidiClass::ET},
    {0x20A0, 16, BidiClass::ET}, {0x212E, 1, BidiClass::ET}, {0x2212, 2, BidiClass::ET},
    {0x2460, 60, BidiClass::EN}, {0x24EA, 1, BidiClass::EN}, {0x3000, 1, BidiClass::WS},
    {0xFB1E, 1, BidiClass::NSM}, {0xFB29, 1, BidiClass::ET}, {0xFE20, 4, BidiClass::NSM},
    {0xFE50, 1, BidiClass::CS}, {0xFE52, 1, BidiClass::CS}, {0xFE55, 1, BidiClass::CS},
    {0xFE5F, 1, BidiClass::ET}, {0xFE62, 2, BidiClass::ET}, {0xFE69, 2, BidiClass::ET},
    {0xFEFF, 1, BidiClass::BN}, {0xFF03, 3, BidiClass::ET}, {0xFF0B, 1, BidiClass::ET},
    {0xFF0C, 1, BidiClass::CS}, {0xFF0D, 1, BidiClass::ET}, {0xFF0E, 1, BidiClass::CS},
    {0xFF0F, 1, BidiClass::ES}, {0xFF10, 10, BidiClass::EN}, {0xFF1A, 1, BidiClass::CS},
    {0xFFE0, 2, BidiClass::ET}, {0xFFE5, 2, BidiClass::ET}, {0xFFF9, 3, BidiClass::BN},
};

}  // namespace qe
