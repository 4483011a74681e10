import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const platform = {
  readJson: vi.fn(),
  writeJson: vi.fn(),
};
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));

const { useAppStore, toast } = await import("./store");
const initial = useAppStore.getState();

beforeEach(() => {
  vi.useFakeTimers();
  platform.readJson.mockReset();
  platform.writeJson.mockReset().mockResolvedValue(undefined);
  useAppStore.setState({ ...initial, settings: { ...initial.settings }, toasts: [] }, true);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("toasts", () => {
  it("keeps the five newest, oldest first, and numbers them from a counter", () => {
    const ids = Array.from({ length: 6 }, (_, i) => toast("info", `t${i}`));
    const shown = useAppStore.getState().toasts;
    expect(shown.map((t) => t.title)).toEqual(["t1", "t2", "t3", "t4", "t5"]);
    expect(ids[5] - ids[0]).toBe(5);
  });

  it("dismisses after the kind's duration, and a duration of 0 stays", () => {
    toast("success", "saved");
    toast("error", "failed");
    const pinned = toast("info", "pinned", undefined, { duration: 0 });
    vi.advanceTimersByTime(4000);
    expect(useAppStore.getState().toasts.map((t) => t.title)).toEqual(["failed", "pinned"]);
    vi.advanceTimersByTime(5000);
    expect(useAppStore.getState().toasts.map((t) => t.title)).toEqual(["pinned"]);
    vi.advanceTimersByTime(60_000);
    useAppStore.getState().dismissToast(pinned);
    useAppStore.getState().dismissToast(9999); // unknown ids change nothing
    expect(useAppStore.getState().toasts).toEqual([]);
  });
});

describe("settings", () => {
  it("writes a burst of changes once, 300 ms after the last, with the last state", () => {
    for (let i = 0; i < 10; i++) useAppStore.getState().updateSettings({ lowDpiWarning: 100 + i });
    vi.advanceTimersByTime(299);
    expect(platform.writeJson).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(platform.writeJson).toHaveBeenCalledTimes(1);
    expect(platform.writeJson.mock.calls[0][0]).toBe("settings");
    expect(platform.writeJson.mock.calls[0][1].lowDpiWarning).toBe(109);
  });

  it("tells the user when the settings could not be saved, and keeps the change in memory", async () => {
    platform.writeJson.mockRejectedValue("No space left on device (os error 28)");
    useAppStore.getState().updateSettings({ theme: "dark" });
    await vi.advanceTimersByTimeAsync(300);
    const [notice] = useAppStore.getState().toasts;
    expect(notice).toMatchObject({ kind: "error", title: "Couldn't save settings" });
    expect(notice.message).toBe("No space left on device (os error 28)");
    expect(useAppStore.getState().settings.theme).toBe("dark");
  });

  it("keeps stored units whatever the language, and chooses by language on a first run", async () => {
    vi.stubGlobal("navigator", { language: "de-DE" });
    platform.readJson.mockResolvedValue(null);
    await useAppStore.getState().loadSettings();
    expect(useAppStore.getState().settings).toMatchObject({ defaultPaper: "a4", units: "mm" });
    expect(platform.writeJson).not.toHaveBeenCalled(); // kept in memory until the first change

    vi.stubGlobal("navigator", { language: "en-US" });
    platform.readJson.mockResolvedValue({ units: "mm" });
    await useAppStore.getState().loadSettings();
    expect(useAppStore.getState().settings).toMatchObject({ units: "mm", defaultPaper: "letter" });
  });

  it("fails loading when the store cannot be read", async () => {
    platform.readJson.mockRejectedValue("disk gone");
    await expect(useAppStore.getState().loadSettings()).rejects.toBe("disk gone");
  });
});
