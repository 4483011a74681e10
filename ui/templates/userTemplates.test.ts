import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const platform = {
  readJson: vi.fn(),
  writeJson: vi.fn(),
};
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));

const { useAppStore } = await import("../app/store");
const { flushOnPageHide } = await import("../app/debouncedWrite");
const { builtInTemplate, builtInTemplates } = await import("./catalogue");
const { TemplateError } = await import("./templateFile");
const { flushUserTemplates, useTemplateStore, USER_TEMPLATES_KEY } = await import(
  "./userTemplates"
);

const appInitial = useAppStore.getState();
const storeInitial = useTemplateStore.getState();
const store = () => useTemplateStore.getState();
const page = { width: 100, height: 150 };

function stored(id: string, extra: Record<string, unknown> = {}) {
  return { schema: "varnel.template", version: 1, id, name: `Template ${id}`, page, ...extra };
}

/** The lists written so far, as ids (or the raw entry where it has no id). */
function writtenIds(): unknown[][] {
  return platform.writeJson.mock.calls.map(([, list]) => (list as { id?: string }[]).map((t) => t.id ?? t));
}

async function loadWith(value: unknown): Promise<void> {
  platform.readJson.mockResolvedValueOnce(value);
  await store().load();
}

beforeEach(() => {
  vi.useFakeTimers();
  platform.readJson.mockReset().mockResolvedValue(null);
  platform.writeJson.mockReset().mockResolvedValue(undefined);
  useAppStore.setState({ ...appInitial, settings: { ...appInitial.settings }, toasts: [] }, true);
  useTemplateStore.setState({ ...storeInitial, user: [] }, true);
});
afterEach(async () => {
  await flushUserTemplates();
  vi.useRealTimers();
});

describe("load", () => {
  it("reads the stored list in order, restoring each reference picture", async () => {
    await loadWith([
      stored("tpl_a", { reference: { dataUrl: "data:image/png;base64,AA==", opacity: 0 } }),
      stored("tpl_b", { reference: { dataUrl: "data:image/png;base64,BB==", opacity: 0.3 } }),
      stored("tpl_c", { reference: { dataUrl: 7 } }),
    ]);
    expect(platform.readJson).toHaveBeenCalledWith(USER_TEMPLATES_KEY);
    expect(store().loaded).toBe(true);
    expect(store().user.map((t) => [t.id, t.reference?.opacity ?? null])).toEqual([
      ["tpl_a", 0.5],
      ["tpl_b", 0.3],
      ["tpl_c", null],
    ]);
    expect(store().all()).toHaveLength(3 + builtInTemplates().length);
  });

  it("starts empty when nothing is stored, and reads a single record as a list of one", async () => {
    await loadWith(null);
    expect(store()).toMatchObject({ loaded: true, user: [] });
    await loadWith(stored("tpl_single"));
    expect(store().user.map((t) => t.id)).toEqual(["tpl_single"]);
  });

  it("gives a template stored with an empty id a new one", async () => {
    await loadWith([stored(""), stored("")]);
    const [first, second] = store().user;
    expect(first.id).toMatch(/^tpl_[a-z0-9]{9}$/);
    expect(second.id).not.toBe(first.id);
  });

  it("keeps an unreadable entry as it was stored, warns once, and writes it back with the next change", async () => {
    const damaged = { name: "no schema marker", page };
    await loadWith([stored("tpl_a"), damaged, 42]);
    expect(store().user.map((t) => t.id)).toEqual(["tpl_a"]);
    expect(useAppStore.getState().toasts).toMatchObject([{ kind: "warning", title: "Some saved templates couldn't be read" }]);

    store().remove("tpl_a");
    await vi.advanceTimersByTimeAsync(250);
    expect(platform.writeJson).toHaveBeenCalledTimes(1);
    expect(platform.writeJson.mock.calls[0][1]).toEqual([damaged, 42]);
  });

  it("fails when the store cannot be read", async () => {
    platform.readJson.mockRejectedValueOnce(new Error("disk gone"));
    await expect(store().load()).rejects.toThrow("disk gone");
    expect(store().loaded).toBe(false);
  });
});

describe("writing", () => {
  it("writes a burst of changes once, 250 ms after the last, with the last state", async () => {
    await loadWith([]);
    store().importJson(stored("x"));
    await vi.advanceTimersByTimeAsync(50);
    store().importJson(stored("y"));
    await vi.advanceTimersByTimeAsync(50);
    const third = store().importJson(stored("z"));
    await vi.advanceTimersByTimeAsync(249);
    expect(platform.writeJson).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(platform.writeJson).toHaveBeenCalledTimes(1);
    expect(platform.writeJson.mock.calls[0][0]).toBe(USER_TEMPLATES_KEY);
    expect(writtenIds()[0]).toHaveLength(3);
    expect(writtenIds()[0][0]).toBe(third.id);
  });

  it("tells the user when the templates could not be saved, keeps the change and writes it with the next one", async () => {
    await loadWith([]);
    platform.writeJson.mockRejectedValueOnce(new Error("No space left on device (os error 28)"));
    const first = store().importJson(stored("x"));
    await vi.advanceTimersByTimeAsync(250);
    const [notice] = useAppStore.getState().toasts;
    expect(notice).toMatchObject({ kind: "error", title: "Couldn't save templates" });
    expect(notice.message).toBe("No space left on device (os error 28)");
    expect(store().user.map((t) => t.id)).toEqual([first.id]);

    const second = store().importJson(stored("y"));
    await vi.advanceTimersByTimeAsync(250);
    expect(writtenIds()[1]).toEqual([second.id, first.id]);
  });

  it.each([
    ["the page is hidden", (_win: EventTarget, doc: FakeDocument) => doc.hide()],
    ["the page is left", (win: EventTarget) => win.dispatchEvent(new Event("pagehide"))],
  ])("writes the pending change at once when %s", async (_, leave) => {
    const win = new EventTarget();
    const doc = new FakeDocument();
    const stop = flushOnPageHide(win, doc, flushUserTemplates);
    await loadWith([]);
    store().importJson(stored("x"));
    doc.dispatchEvent(new Event("visibilitychange")); // still visible: nothing happens
    expect(platform.writeJson).not.toHaveBeenCalled();
    leave(win, doc);
    expect(platform.writeJson).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(platform.writeJson).toHaveBeenCalledTimes(1); // the timer was cancelled
    stop();
  });

  it("flushes on quit through the exported function, and only when a change is pending", async () => {
    await loadWith([]);
    await flushUserTemplates();
    expect(platform.writeJson).not.toHaveBeenCalled();
    store().importJson(stored("x"));
    await flushUserTemplates();
    expect(platform.writeJson).toHaveBeenCalledTimes(1);
  });
});

class FakeDocument extends EventTarget {
  visibilityState = "visible";
  hide() {
    this.visibilityState = "hidden";
    this.dispatchEvent(new Event("visibilitychange"));
  }
}

describe("actions", () => {
  it("saves a built-in template as a new one in front, and saves that one again in place", async () => {
    await loadWith([stored("tpl_old")]);
    const builtIn = builtInTemplate("button-1in-letter")!;
    const saved = store().save(builtIn);
    expect(saved.id).not.toBe(builtIn.id);
    expect(saved).toMatchObject({ name: builtIn.name });
    expect(saved).not.toHaveProperty("builtIn");
    expect(saved.slots[0].id).not.toBe(builtIn.slots[0].id);
    expect(builtInTemplate("button-1in-letter")).toBe(builtIn);
    expect(builtIn.builtIn).toBe(true);

    const again = store().save({ ...saved, name: "Renamed" });
    expect(again.id).toBe(saved.id);
    expect(store().user.map((t) => [t.id, t.name])).toEqual([
      [saved.id, "Renamed"],
      ["tpl_old", "Template tpl_old"],
    ]);
  });

  it("looks a user template up before a built-in one of the same id", async () => {
    await loadWith([stored("label-avery-5160", { name: "My own 5160" })]);
    expect(store().get("label-avery-5160")?.name).toBe("My own 5160");
    expect(store().get("button-1in-a4")?.builtIn).toBe(true);
    expect(store().get("nothing")).toBeUndefined();
  });

  it("duplicates user and built-in templates, and nothing for an unknown id", async () => {
    await loadWith([]);
    expect(store().duplicate("nothing")).toBeNull();
    await vi.advanceTimersByTimeAsync(300);
    expect(platform.writeJson).not.toHaveBeenCalled();
    const copy = store().duplicate("photo-wallet-letter")!;
    expect(copy.name).toBe("Wallet Photos 2.5 × 3.5\" (9 per sheet) copy");
    expect(store().duplicate(copy.id, "Named")!.name).toBe("Named");
    expect(store().user).toHaveLength(2);
  });

  it("imports under a new id every time and refuses what is not a template", async () => {
    await loadWith([]);
    const raw = stored("tpl_file");
    const a = store().importJson(raw);
    const b = store().importJson(raw);
    expect(a.id).not.toBe("tpl_file");
    expect(a.id).not.toBe(b.id);
    expect(() => store().importJson({ name: "x" })).toThrow(TemplateError);
    expect(() => store().importJson("x")).toThrow("Not a Varnel template file.");
    expect(store().user).toHaveLength(2);
  });

  it("removes only user templates", async () => {
    await loadWith([stored("tpl_a")]);
    store().remove("button-1in-letter");
    store().remove("tpl_a");
    expect(store().user).toEqual([]);
    expect(store().get("button-1in-letter")).toBeDefined();
  });

  it("keeps favourites newest first and toggles them off", () => {
    const { toggleFavorite } = store();
    toggleFavorite("a");
    toggleFavorite("b");
    expect(useAppStore.getState().settings.favorites).toEqual(["b", "a"]);
    toggleFavorite("a");
    expect(useAppStore.getState().settings.favorites).toEqual(["b"]);
  });

  it("keeps the 12 most recently used templates, most recent first", () => {
    const ids = Array.from({ length: 12 }, (_, i) => `t${i}`);
    useAppStore.setState({ settings: { ...useAppStore.getState().settings, recentTemplates: ids } });
    const before = useAppStore.getState().settings;
    store().markUsed("t0");
    expect(useAppStore.getState().settings).toBe(before); // already first: unchanged
    store().markUsed("new");
    expect(useAppStore.getState().settings.recentTemplates).toEqual(["new", ...ids.slice(0, 11)]);
    store().markUsed("t5");
    expect(useAppStore.getState().settings.recentTemplates.slice(0, 3)).toEqual(["t5", "new", "t0"]);
  });
});
