#include "ProbeTable.h"

#include "LaunchHandover.h"

const ProbeRow ProbeTable[kProbeRows] = {
    // Kelvast(T): the 'S' status request with four zero parameters.
    {19200, 7, 6, {0x53, 0x06, 0x00, 0x00, 0x00, 0x00, 0xA7}, DEVICE_KELVAST_T},
    // Kelvast(D): read of memory word 58, the sensor type.
    {9600, 4, 4, {0xC0, 0x00, 0x3A, 0x05, 0, 0, 0}, DEVICE_KELVAST_D},
};
