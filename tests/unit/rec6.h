// A machine for the unit tests that answers loads from set values and records every access.
#pragma once

#include <cstdint>
#include <vector>

// One register access, named by its byte offset in the lightweight bridge, or the lock.
struct acc {
	uint32_t off; // 0x10000 address, 0x10004 right half, 0x10008 left half, 0x10040, 0x10080
	char op;      // 'L' load, 'S' store; 'K' lock6 and 'U' unlock6, at offset 0
	uint32_t v;   // the value loaded or stored
	bool operator==(const acc &) const = default;
};

extern std::vector<acc> log6; // every access and lock call since the last clear6, in order

constexpr acc LOCK = {0, 'K', 0};
constexpr acc UNLOCK = {0, 'U', 0};

void clear6();                       // forget the accesses and the set values
void set6(uint32_t off, uint32_t v); // what loads of the register at off answer
