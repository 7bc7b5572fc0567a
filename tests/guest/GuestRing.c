/*
 * Serves a kernel target_core_user command ring through a UIO device. It maps the ring, then
 * blocks reading the device until the kernel signals. For each new SCSI command it passes the CDB
 * and data buffers to the handler, then writes the status, sense data and read length back into
 * the same entry. After a batch it advances the tail and writes to the device so the kernel
 * collects the replies. It loops forever and returns 1 only when setup or a read fails.
 */
#include "GuestRing.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/target_core_user.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

int GuestServeRing(const char* uio, GuestHandler handler, void* context)
{
    int fd = open(uio, O_RDWR | O_CLOEXEC);
    if (fd < 0)
    {
        perror(uio);
        return 1;
    }
    char path[128];
    /* The ring's size comes from sysfs under the device's own name, for example "/dev/uio0"
       becomes "uio0". */
    snprintf(path, sizeof path, "/sys/class/uio/%s/maps/map0/size", strrchr(uio, '/') + 1);
    unsigned long size = 0;
    FILE* f = fopen(path, "r");
    if (!f || fscanf(f, "%lx", &size) != 1)
    {
        perror(path);
        return 1;
    }
    fclose(f);
    void* map = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
    {
        perror("mmap");
        return 1;
    }
    struct tcmu_mailbox* mb = map;
    struct GuestBuffer buffers[256];
    for (;;)
    {
        uint32_t events;
        /* The four bytes read are an event count, which is not used. An interrupted read is simply
           retried. */
        if (read(fd, &events, 4) != 4)
        {
            if (errno == EINTR)
                continue;
            perror("ring");
            return 1;
        }
        int completed = 0;
        /* The acquire load makes the kernel's entries visible before they are read. */
        while (mb->cmd_tail != __atomic_load_n(&mb->cmd_head, __ATOMIC_ACQUIRE))
        {
            struct tcmu_cmd_entry* e = (void*)((char*)map + mb->cmdr_off + mb->cmd_tail);
            unsigned op = tcmu_hdr_get_op(e->hdr.len_op);
            if (op == TCMU_OP_CMD)
            {
                unsigned char cdb[16];
                memcpy(cdb, (char*)map + e->req.cdb_off, sizeof cdb);
                /* The response overlays the request: take the buffers first. */
                unsigned count = e->req.iov_cnt < 256 ? e->req.iov_cnt : 256;
                size_t length = 0;
                for (unsigned i = 0; i < count; i++)
                {
                    /* iov_base holds an offset into the mapped area, so it is added to map. */
                    buffers[i].base = (unsigned char*)map + (uintptr_t)e->req.iov[i].iov_base;
                    buffers[i].length = e->req.iov[i].iov_len;
                    length += buffers[i].length;
                }
                struct GuestAnswer answer;
                memset(&answer, 0, sizeof answer);
                /* Starts as the full buffer length; the handler may lower it for a shorter reply. */
                answer.readLength = length;
                handler(context, cdb, buffers, count, &answer);
                e->rsp.scsi_status = answer.status;
                /* Sense data is copied only for status 0x02, CHECK CONDITION. */
                if (answer.status == 0x02)
                    memcpy(e->rsp.sense_buffer, answer.sense, TCMU_SENSE_BUFFERSIZE);
                /* A shorter reply is reported only when the kernel advertises that it can take
                   one. */
                if (answer.readLength < length && (mb->flags & TCMU_MAILBOX_FLAG_CAP_READ_LEN))
                {
                    e->hdr.uflags |= TCMU_UFLAG_READ_LEN;
                    e->rsp.read_len = (uint32_t)answer.readLength;
                }
            }
            else if (op != TCMU_OP_PAD)
                e->hdr.uflags |= TCMU_UFLAG_UNKNOWN_OP;
            /* The release store publishes the response before the new tail. The tail wraps modulo
               the ring size. */
            __atomic_store_n(&mb->cmd_tail, (mb->cmd_tail + tcmu_hdr_get_len(e->hdr.len_op)) % mb->cmdr_size,
                             __ATOMIC_RELEASE);
            completed = 1;
        }
        if (completed)
        {
            uint32_t zero = 0;
            /* One write per batch tells the kernel that commands have completed. */
            if (write(fd, &zero, 4) != 4)
                perror("ring");
        }
    }
}
