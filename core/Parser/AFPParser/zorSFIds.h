/*
 * Gives the 16-bit identifiers by which parsers tell structured fields apart. The low byte names
 * the kind of object and the high byte the role of the field: X'A8' begins an object and X'A9'
 * ends it, so kBRS (X'A8CE') pairs with kERS (X'A9CE'). A parser that collects an object can
 * therefore derive the end identifier from the begin one by adding X'0100'.
 */
#ifndef ZOR_SF_IDS_H
#define ZOR_SF_IDS_H

// Structured field identifiers (the class, type and category bytes after
// X'D3') the AFP parsers dispatch on.
constexpr unsigned int kTLE = 0xA090;
constexpr unsigned int kMCC = 0xA288;
constexpr unsigned int kOBD = 0xA66B;
// Two descriptor forms exist for presentation text, X'A69B' here and X'B19B' in kPTD2. They differ
// in the high byte, so a dispatch that accepts both has to list both.
constexpr unsigned int kPTD1 = 0xA69B;
constexpr unsigned int kPGD = 0xA6AF;
constexpr unsigned int kGDD = 0xA6BB;
constexpr unsigned int kCTC = 0xA79B;
constexpr unsigned int kBPS = 0xA85F;
constexpr unsigned int kBII = 0xA87B;
constexpr unsigned int kBOC = 0xA892;
constexpr unsigned int kBPT = 0xA89B;
constexpr unsigned int kBDI = 0xA8A7;
constexpr unsigned int kBPF = 0xA8A5;
constexpr unsigned int kBDT = 0xA8A8;
constexpr unsigned int kBNG = 0xA8AD;
constexpr unsigned int kBPG = 0xA8AF;
constexpr unsigned int kBGR = 0xA8BB;
constexpr unsigned int kBRG = 0xA8C6;
constexpr unsigned int kBOG = 0xA8C7;
constexpr unsigned int kBAG = 0xA8C9;
constexpr unsigned int kBRS = 0xA8CE;
constexpr unsigned int kBMO = 0xA8DF;
constexpr unsigned int kBBC = 0xA8EB;
constexpr unsigned int kBIM = 0xA8FB;
constexpr unsigned int kEPS = 0xA95F;
constexpr unsigned int kEPT = 0xA99B;
constexpr unsigned int kEGR = 0xA9BB;
constexpr unsigned int kEDI = 0xA9A7;
constexpr unsigned int kEPF = 0xA9A5;
constexpr unsigned int kEDT = 0xA9A8;
constexpr unsigned int kENG = 0xA9AD;
constexpr unsigned int kEPG = 0xA9AF;
constexpr unsigned int kERG = 0xA9C6;
constexpr unsigned int kEOG = 0xA9C7;
constexpr unsigned int kEAG = 0xA9C9;
constexpr unsigned int kERS = 0xA9CE;
constexpr unsigned int kEMO = 0xA9DF;
constexpr unsigned int kEBC = 0xA9EB;
constexpr unsigned int kMCF = 0xAB8A;
// Equal to kMCF, so one switch cannot hold both names as case labels. Format 1 has its own value,
// X'B18A'.
constexpr unsigned int kMCF2 = kMCF;  // the Map Coded Font of format 2
constexpr unsigned int kMGO = 0xABBB;
constexpr unsigned int kMDR = 0xABC3;
constexpr unsigned int kIMM = 0xABCC;
constexpr unsigned int kMPO = 0xABD8;
constexpr unsigned int kOBP = 0xAC6B;
constexpr unsigned int kIPS = 0xAF5F;
constexpr unsigned int kIOB = 0xAFC3;
constexpr unsigned int kIPO = 0xAFD8;
constexpr unsigned int kMPS = 0xB15F;
constexpr unsigned int kMCF1 = 0xB18A;
constexpr unsigned int kPTD2 = 0xB19B;
constexpr unsigned int kIEL = 0xB2A7;
constexpr unsigned int kPTX = 0xEE9B;
constexpr unsigned int kGAD = 0xEEBB;
constexpr unsigned int kNOP = 0xEEEE;

#endif
