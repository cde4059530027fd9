// The system report written to the log when the device is created: processor, memory and display.

#include "graphics/CHJKDxDrawGraphics.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// Gathers processor facts with CPUID and writes them to the log with the system's release and the
// renderer's name. ReadProcessorInfo fills the record that LogMachineReport prints; whatever
// cannot be read keeps the defaults given here.
struct ProcessorInfo {
    char vendor[13] = "unknown";
    int type = 0, family = 0, model = 0, stepping = 0;
    int mmx = 0, sse = 0, sse2 = 0, amd3dNow = 0, amd3dNowExt = 0;
};

// From the processor identification instruction; other processors report "unknown" and zeros.
ProcessorInfo ReadProcessorInfo()
{
    ProcessorInfo info;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 for a leaf the processor lacks, so each group of fields is filled only
    // when its leaf exists.
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        // The vendor text lies in EBX, EDX, ECX in that order: "Genu", "ineI", "ntel".
        memcpy(info.vendor, &ebx, 4);
        memcpy(info.vendor + 4, &edx, 4);
        memcpy(info.vendor + 8, &ecx, 4);
        info.vendor[12] = '\0';
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        info.type = static_cast<int>(eax >> 12 & 0xF);
        // These are the base fields alone, without the extended family and model: a signature of
        // 0x000906EA gives family 6, model 14, stepping 10.
        info.family = static_cast<int>(eax >> 8 & 0xF);
        info.model = static_cast<int>(eax >> 4 & 0xF);
        info.stepping = static_cast<int>(eax & 0xF);
        info.mmx = static_cast<int>(edx >> 23 & 1);
        info.sse = static_cast<int>(edx >> 25 & 1);
        info.sse2 = static_cast<int>(edx >> 26 & 1);
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) {
        info.amd3dNow = static_cast<int>(edx >> 31 & 1);
        info.amd3dNowExt = static_cast<int>(edx >> 30 & 1);
    }
#endif
    return info;
}

}  // namespace

void CHJKDxDrawGraphics::LogMachineReport()
{
    ProcessorInfo cpu = ReadProcessorInfo();
    Log(HJK_LOG_LIB_INFO, "CHJKDxDraw::Initialize|: CPU Information");
    Log(HJK_LOG_LIB_INFO, "|: \t\tCPU Vender: %s\t\tType: %d\t\tFamily: %d\t\tModel: %d\t\tStepping ID: %d", cpu.vendor,
        cpu.type, cpu.family, cpu.model, cpu.stepping);
    Log(HJK_LOG_LIB_INFO, "|: \t\tMMX: %d\t\tSSE: %d\t\tSSE2: %d\t\t3DNow!: %d\t\tEnhanced 3DNow!: %d", cpu.mmx,
        cpu.sse, cpu.sse2, cpu.amd3dNow, cpu.amd3dNowExt);

    // The system's name and the numbers of its release ("6.1.0-18-amd64" gives 6.1.0).
    struct utsname system;
    if (uname(&system) == 0) {
        // sscanf stops at the first part that does not match, so the zeros stand for missing
        // numbers: "6.1-rc3" gives 6.1.0.
        long major = 0, minor = 0, build = 0;
        sscanf(system.release, "%ld.%ld.%ld", &major, &minor, &build);
        Log(HJK_LOG_LIB_INFO, "|: OS : [ %s ] %ld.%ld.%ld", system.sysname, major, minor, build);
    } else {
        Log(HJK_LOG_LIB_INFO, "|: OS情報は取得できませんでした");
    }

    Log(HJK_LOG_LIB_INFO, "CHJKDxDraw::Initialize|: VGA Information");
    Log(HJK_LOG_LIB_INFO, "|: %s", device.RendererName());
}
