/* An ALSA sequencer that is always there and never says anything, preloaded into a
 * host (LD_PRELOAD) on machines without /dev/snd/seq: Qtractor and MusE will not start
 * their audio engines when snd_seq_open fails, though their audio goes through JACK.
 *
 * Every snd_seq_* call that takes a sequencer handle succeeds and does nothing: the
 * handle is a token, events sent are dropped, none ever arrive (the one descriptor to
 * poll is a pipe nobody writes), and asking for other clients, ports or subscribers
 * finds none. The info containers (snd_seq_*_info_*, snd_seq_*_sizeof...) stay the
 * real library's: they take no handle. */
#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#define STUB_EXPORT __attribute__((visibility("default")))

static char the_sequencer;
static int silent_pipe[2] = {-1, -1};
static int next_port;

static snd_seq_t *handle(void) { return (snd_seq_t *)&the_sequencer; }

STUB_EXPORT int snd_seq_open(snd_seq_t **seq, const char *name, int streams, int mode)
{
    (void)name, (void)streams, (void)mode;
    if (silent_pipe[0] < 0 && pipe(silent_pipe) == 0) {
        fcntl(silent_pipe[0], F_SETFD, FD_CLOEXEC);
        fcntl(silent_pipe[1], F_SETFD, FD_CLOEXEC);
    }
    *seq = handle();
    return 0;
}

STUB_EXPORT int snd_seq_open_lconf(snd_seq_t **seq, const char *name, int streams, int mode, snd_config_t *conf)
{
    (void)conf;
    return snd_seq_open(seq, name, streams, mode);
}

STUB_EXPORT int snd_seq_close(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT const char *snd_seq_name(snd_seq_t *seq) { return (void)seq, "default"; }
STUB_EXPORT snd_seq_type_t snd_seq_type(snd_seq_t *seq) { return (void)seq, SND_SEQ_TYPE_HW; }
STUB_EXPORT int snd_seq_nonblock(snd_seq_t *seq, int nonblock) { return (void)seq, (void)nonblock, 0; }
STUB_EXPORT int snd_seq_client_id(snd_seq_t *seq) { return (void)seq, 128; }
STUB_EXPORT int snd_seq_set_client_name(snd_seq_t *seq, const char *name) { return (void)seq, (void)name, 0; }

STUB_EXPORT int snd_seq_poll_descriptors_count(snd_seq_t *seq, short events)
{
    (void)seq, (void)events;
    return silent_pipe[0] < 0 ? 0 : 1;
}

STUB_EXPORT int snd_seq_poll_descriptors(snd_seq_t *seq, struct pollfd *pfds, unsigned int space, short events)
{
    (void)seq;
    if (space < 1 || silent_pipe[0] < 0)
        return 0;
    pfds->fd = silent_pipe[0];
    pfds->events = events;
    pfds->revents = 0;
    return 1;
}

STUB_EXPORT int snd_seq_poll_descriptors_revents(snd_seq_t *seq, struct pollfd *pfds, unsigned int nfds,
                                                 unsigned short *revents)
{
    (void)seq, (void)pfds, (void)nfds;
    *revents = 0;
    return 0;
}

STUB_EXPORT int snd_seq_create_simple_port(snd_seq_t *seq, const char *name, unsigned int caps, unsigned int type)
{
    (void)seq, (void)name, (void)caps, (void)type;
    return next_port++;
}

STUB_EXPORT int snd_seq_create_port(snd_seq_t *seq, snd_seq_port_info_t *info)
{
    (void)seq;
    snd_seq_port_info_set_port(info, next_port++);
    return 0;
}

STUB_EXPORT int snd_seq_delete_simple_port(snd_seq_t *seq, int port) { return (void)seq, (void)port, 0; }
STUB_EXPORT int snd_seq_delete_port(snd_seq_t *seq, int port) { return (void)seq, (void)port, 0; }
STUB_EXPORT int snd_seq_set_port_info(snd_seq_t *seq, int port, snd_seq_port_info_t *info)
{
    return (void)seq, (void)port, (void)info, 0;
}
STUB_EXPORT int snd_seq_get_port_info(snd_seq_t *seq, int port, snd_seq_port_info_t *info)
{
    return (void)seq, (void)port, (void)info, 0;
}
STUB_EXPORT int snd_seq_get_client_info(snd_seq_t *seq, snd_seq_client_info_t *info)
{
    (void)seq;
    snd_seq_client_info_set_client(info, 128);
    return 0;
}
STUB_EXPORT int snd_seq_set_client_info(snd_seq_t *seq, snd_seq_client_info_t *info)
{
    return (void)seq, (void)info, 0;
}

/* No other clients, ports or subscribers: lookups find nothing, walks end at once. */
STUB_EXPORT int snd_seq_get_any_client_info(snd_seq_t *seq, int client, snd_seq_client_info_t *info)
{
    return (void)seq, (void)client, (void)info, -ENOENT;
}
STUB_EXPORT int snd_seq_get_any_port_info(snd_seq_t *seq, int client, int port, snd_seq_port_info_t *info)
{
    return (void)seq, (void)client, (void)port, (void)info, -ENOENT;
}
STUB_EXPORT int snd_seq_query_next_client(snd_seq_t *seq, snd_seq_client_info_t *info)
{
    return (void)seq, (void)info, -ENOENT;
}
STUB_EXPORT int snd_seq_query_next_port(snd_seq_t *seq, snd_seq_port_info_t *info)
{
    return (void)seq, (void)info, -ENOENT;
}
STUB_EXPORT int snd_seq_query_port_subscribers(snd_seq_t *seq, snd_seq_query_subscribe_t *subs)
{
    return (void)seq, (void)subs, -ENOENT;
}

STUB_EXPORT int snd_seq_subscribe_port(snd_seq_t *seq, snd_seq_port_subscribe_t *sub)
{
    return (void)seq, (void)sub, 0;
}
STUB_EXPORT int snd_seq_unsubscribe_port(snd_seq_t *seq, snd_seq_port_subscribe_t *sub)
{
    return (void)seq, (void)sub, 0;
}
STUB_EXPORT int snd_seq_connect_from(snd_seq_t *seq, int port, int client, int client_port)
{
    return (void)seq, (void)port, (void)client, (void)client_port, 0;
}
STUB_EXPORT int snd_seq_connect_to(snd_seq_t *seq, int port, int client, int client_port)
{
    return (void)seq, (void)port, (void)client, (void)client_port, 0;
}
STUB_EXPORT int snd_seq_disconnect_from(snd_seq_t *seq, int port, int client, int client_port)
{
    return (void)seq, (void)port, (void)client, (void)client_port, 0;
}
STUB_EXPORT int snd_seq_disconnect_to(snd_seq_t *seq, int port, int client, int client_port)
{
    return (void)seq, (void)port, (void)client, (void)client_port, 0;
}

/* One queue, which keeps no time. */
STUB_EXPORT int snd_seq_alloc_queue(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT int snd_seq_alloc_named_queue(snd_seq_t *seq, const char *name) { return (void)seq, (void)name, 0; }
STUB_EXPORT int snd_seq_free_queue(snd_seq_t *seq, int q) { return (void)seq, (void)q, 0; }
STUB_EXPORT int snd_seq_control_queue(snd_seq_t *seq, int q, int type, int value, snd_seq_event_t *ev)
{
    return (void)seq, (void)q, (void)type, (void)value, (void)ev, 0;
}
STUB_EXPORT int snd_seq_get_queue_status(snd_seq_t *seq, int q, snd_seq_queue_status_t *status)
{
    return (void)seq, (void)q, (void)status, 0;
}
STUB_EXPORT int snd_seq_get_queue_tempo(snd_seq_t *seq, int q, snd_seq_queue_tempo_t *tempo)
{
    return (void)seq, (void)q, (void)tempo, 0;
}
STUB_EXPORT int snd_seq_set_queue_tempo(snd_seq_t *seq, int q, snd_seq_queue_tempo_t *tempo)
{
    return (void)seq, (void)q, (void)tempo, 0;
}
STUB_EXPORT int snd_seq_get_queue_timer(snd_seq_t *seq, int q, snd_seq_queue_timer_t *timer)
{
    return (void)seq, (void)q, (void)timer, 0;
}
STUB_EXPORT int snd_seq_set_queue_timer(snd_seq_t *seq, int q, snd_seq_queue_timer_t *timer)
{
    return (void)seq, (void)q, (void)timer, 0;
}

/* Events out are dropped; none ever come in. */
STUB_EXPORT int snd_seq_event_output(snd_seq_t *seq, snd_seq_event_t *ev) { return (void)seq, (void)ev, 0; }
STUB_EXPORT int snd_seq_event_output_buffer(snd_seq_t *seq, snd_seq_event_t *ev)
{
    return (void)seq, (void)ev, 0;
}
STUB_EXPORT int snd_seq_event_output_direct(snd_seq_t *seq, snd_seq_event_t *ev)
{
    return (void)seq, (void)ev, 0;
}
STUB_EXPORT int snd_seq_event_output_pending(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT int snd_seq_drain_output(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT int snd_seq_drop_output(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT int snd_seq_drop_output_buffer(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT int snd_seq_sync_output_queue(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT int snd_seq_drop_input(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT int snd_seq_drop_input_buffer(snd_seq_t *seq) { return (void)seq, 0; }
STUB_EXPORT int snd_seq_remove_events(snd_seq_t *seq, snd_seq_remove_events_t *rmp)
{
    return (void)seq, (void)rmp, 0;
}
STUB_EXPORT int snd_seq_event_input(snd_seq_t *seq, snd_seq_event_t **ev)
{
    (void)seq;
    *ev = NULL;
    return -EAGAIN;
}
STUB_EXPORT int snd_seq_event_input_pending(snd_seq_t *seq, int fetch_sequencer)
{
    return (void)seq, (void)fetch_sequencer, 0;
}
STUB_EXPORT int snd_seq_set_client_pool_output(snd_seq_t *seq, size_t size) { return (void)seq, (void)size, 0; }
STUB_EXPORT int snd_seq_set_client_pool_input(snd_seq_t *seq, size_t size) { return (void)seq, (void)size, 0; }
STUB_EXPORT int snd_seq_set_client_pool_output_room(snd_seq_t *seq, size_t size)
{
    return (void)seq, (void)size, 0;
}
STUB_EXPORT int snd_seq_set_output_buffer_size(snd_seq_t *seq, size_t size) { return (void)seq, (void)size, 0; }
STUB_EXPORT int snd_seq_set_input_buffer_size(snd_seq_t *seq, size_t size) { return (void)seq, (void)size, 0; }
