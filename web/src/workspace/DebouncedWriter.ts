export const DEFAULT_WRITE_DELAY = 180;
export const LONGEST_WRITE_WAIT = 1000;

type Timer = ReturnType<typeof setTimeout>;

const ignore = () => undefined;

/**
 * Holds back bursts of writes: a burst is written `delay` ms after its last schedule and
 * never later than 1 s after its first. Writes run one after another, each sending the
 * value read when its flush began.
 */
export class DebouncedWriter<T> {
  private pending: Promise<void> = Promise.resolve();
  private timer: Timer | null = null;
  private maximumTimer: Timer | null = null;

  constructor(
    private readonly write: (value: T) => Promise<void>,
    private readonly latest: () => T,
    /** Reports a failed write that a timer started; a flush's caller gets its own. */
    private readonly failed: (failure: unknown) => void,
    private readonly delay = DEFAULT_WRITE_DELAY,
  ) {}

  schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.flushFromTimer();
    }, this.delay);
    this.maximumTimer ??= setTimeout(() => {
      this.maximumTimer = null;
      this.flushFromTimer();
    }, LONGEST_WRITE_WAIT);
  }

  /** Writes the latest value after the previous write has settled; rejects with this write's failure. */
  flush(): Promise<void> {
    this.stopTimers();
    const value = this.latest();
    const run = this.pending.then(() => this.write(value));
    // The chain itself never rejects, so an earlier failure does not stop the next write.
    this.pending = run.then(ignore, ignore);
    return run;
  }

  /** Stops both timers; a write already started runs on. */
  cancel(): void {
    this.stopTimers();
  }

  private flushFromTimer(): void {
    this.flush().catch((failure: unknown) => this.failed(failure));
  }

  private stopTimers(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    if (this.maximumTimer !== null) clearTimeout(this.maximumTimer);
    this.timer = null;
    this.maximumTimer = null;
  }
}
