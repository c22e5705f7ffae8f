#include "engine/host_memory.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "tests/support/child_process.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/syscall_filter.h"

namespace {

void StoresThroughGoodPointersAndRefusesBadOnes() {
  float value = 1.0f;
  float* target = nullptr;
  EXPECT_TRUE(host_store(&target, &value));
  EXPECT_EQ(target, &value);
  GuardedBuffer page(sizeof(float*));
  EXPECT_FALSE(host_store(reinterpret_cast<float**>(page.end()), &value));
  EXPECT_FALSE(host_store(reinterpret_cast<float**>(16), &value));
  EXPECT_TRUE(host_store(reinterpret_cast<float**>(page.data()), &value)) << "a fault leaves nothing behind";
  EXPECT_EQ(*reinterpret_cast<float**>(page.data()), &value);
}

void ReadsUpToTheFirstUnreadablePage() {
  const std::size_t size = 5 * 1024 * 1024 + 123;  // more pages than one probe takes
  GuardedBuffer buffer(size);
  EXPECT_TRUE(host_readable(buffer.data(), size));
  EXPECT_FALSE(host_readable(buffer.data(), size + 1));
  EXPECT_FALSE(host_readable(buffer.data() + 1, size));
  EXPECT_TRUE(host_readable(nullptr, 0));
  EXPECT_FALSE(host_readable(reinterpret_cast<void*>(8), 4));
  EXPECT_FALSE(host_readable(reinterpret_cast<void*>(~std::uintptr_t{0} - 8), 8)) << "the top page of the address space";
}

// Like a sandbox: process_vm_readv and process_vm_writev fail with EPERM.
bool ForbidProcessVmCalls() { return forbid_syscalls(__NR_process_vm_readv, __NR_process_vm_writev, EPERM); }

TEST(HostMemory, StoresThroughGoodPointersAndRefusesBadOnes) { StoresThroughGoodPointersAndRefusesBadOnes(); }

TEST(HostMemory, ReadsUpToTheFirstUnreadablePage) { ReadsUpToTheFirstUnreadablePage(); }

// Where the kernel's cross-process copies are forbidden the same checks give
// the same answers.
TEST(HostMemory, GivesTheSameAnswersWhereProcessVmCallsAreForbidden) {
  const std::string end = run_in_child([] {
    ASSERT_TRUE(ForbidProcessVmCalls());
    char byte = 0;
    const iovec local = {&byte, 1}, remote = {&byte, 1};
    ASSERT_EQ(process_vm_readv(getpid(), &local, 1, &remote, 1, 0), -1);
    ASSERT_EQ(errno, EPERM) << "the filter is in force";
    StoresThroughGoodPointersAndRefusesBadOnes();
    ReadsUpToTheFirstUnreadablePage();
  });
  EXPECT_EQ(end, "exit 0");
}

}  // namespace
