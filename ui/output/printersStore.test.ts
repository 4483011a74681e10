import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PrinterEntry } from "../platform/platform";
import { makeCalibrationProfile, type CalibrationProfile } from "./calibration";

const platform = {
  readJson: vi.fn(),
  writeJson: vi.fn(),
  listPrinters: vi.fn(),
};
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));

const { usePrintersStore, PROFILES_KEY } = await import("./printersStore");
const { useAppStore } = await import("../app/store");
const initial = usePrintersStore.getState();
const initialApp = useAppStore.getState();
const store = () => usePrintersStore.getState();

function printer(name: string, isDefault = false): PrinterEntry {
  return { name, displayName: name.toUpperCase(), isDefault, info: null };
}

function profile(id: string, fields: Partial<CalibrationProfile> = {}): CalibrationProfile {
  return makeCalibrationProfile({ id, paperW: 215.9, paperH: 279.4, ...fields }, fields.updatedAt ?? 0);
}

beforeEach(() => {
  platform.readJson.mockReset();
  platform.writeJson.mockReset().mockResolvedValue(undefined);
  platform.listPrinters.mockReset();
  usePrintersStore.setState(initial, true);
  useAppStore.setState({ ...initialApp, settings: { ...initialApp.settings } }, true);
});

describe("refresh", () => {
  it("takes the host's list and clears the error", async () => {
    usePrintersStore.setState({ error: "old" });
    platform.listPrinters.mockResolvedValue([printer("p1")]);
    const pending = store().refresh();
    expect(store()).toMatchObject({ loading: true, error: null });
    await pending;
    expect(store()).toMatchObject({ loading: false, error: null, printers: [printer("p1")] });
  });

  it("keeps the previous printers and shows the failure", async () => {
    usePrintersStore.setState({ printers: [printer("p1")] });
    platform.listPrinters.mockRejectedValue(new Error("CUPS is not running"));
    await store().refresh();
    expect(store()).toMatchObject({ loading: false, error: "CUPS is not running", printers: [printer("p1")] });
  });

  it("lets the later answer of two overlapping refreshes win", async () => {
    let answerFirst: (list: PrinterEntry[]) => void = () => {};
    platform.listPrinters
      .mockReturnValueOnce(new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce([printer("fast")]);
    const first = store().refresh();
    await store().refresh();
    answerFirst([printer("slow")]);
    await first;
    expect(store().printers.map((p) => p.name)).toEqual(["slow"]);
  });
});

describe("loadProfiles", () => {
  it.each([
    ["nothing stored", null, []],
    ["not a list", { a: 1 }, []],
    ["a text scale", [profile("good"), { ...profile("bad"), scaleX: "1.01" }], ["good"]],
    ["non-entries", [null, 3, "x", [], profile("good")], ["good"]],
    ["a zero scale", [{ ...profile("zero"), scaleY: 0 }, profile("good")], ["good"]],
    ["a negative scale", [{ ...profile("neg"), scaleX: -1 }], []],
    ["a scale that was infinite (stored as null)", [{ ...profile("inf"), scaleY: null }], []],
  ])("skips what cannot be used: %s", async (_label, stored, ids) => {
    platform.readJson.mockResolvedValue(stored);
    await store().loadProfiles();
    expect(platform.readJson).toHaveBeenCalledWith(PROFILES_KEY);
    expect(store().profiles.map((p) => p.id)).toEqual(ids);
  });
});

describe("saving and deleting profiles", () => {
  it("puts a saved profile first, replaces one of the same id, and writes the list", async () => {
    usePrintersStore.setState({ profiles: [profile("a"), profile("b")] });
    const changed = profile("b", { scaleX: 1.02 });
    await store().saveProfile(changed);
    expect(store().profiles.map((p) => [p.id, p.scaleX])).toEqual([["b", 1.02], ["a", 1]]);
    expect(platform.writeJson).toHaveBeenLastCalledWith(PROFILES_KEY, store().profiles);

    await store().deleteProfile("a");
    expect(store().profiles.map((p) => p.id)).toEqual(["b"]);
    expect(platform.writeJson).toHaveBeenLastCalledWith(PROFILES_KEY, store().profiles);
  });

  it("reports a failed write to the caller", async () => {
    platform.writeJson.mockRejectedValue(new Error("disk full"));
    await expect(store().saveProfile(profile("a"))).rejects.toThrow("disk full");
    await expect(store().deleteProfile("a")).rejects.toThrow("disk full");
  });

  it.each([
    ["a zero scale", { scaleX: 0 }],
    ["a negative scale", { scaleY: -1.01 }],
    ["an infinite scale", { scaleX: Infinity }],
    ["a scale that is not a number", { scaleY: NaN }],
    ["an offset that is not a number", { offsetX: NaN }],
  ])("refuses a profile with %s and stores nothing", async (_label, fields) => {
    usePrintersStore.setState({ profiles: [profile("a")] });
    await expect(store().saveProfile(profile("a", fields))).rejects.toThrow("invalid scale");
    expect(store().profiles).toEqual([profile("a")]);
    expect(platform.writeJson).not.toHaveBeenCalled();
  });
});

describe("profileFor", () => {
  const forP1 = profile("p1", { printer: "p1", updatedAt: 100 });
  const forAny = profile("any", { updatedAt: 200 });

  it.each([
    ["the printer's own profile over a newer one for any printer", "p1", "p1"],
    ["the any-printer profile for another printer", "p2", "any"],
    ["the any-printer profile without a printer", null, "any"],
    ["the any-printer profile for an empty name", "", "any"],
  ])("picks %s", (_label, name, id) => {
    usePrintersStore.setState({ profiles: [forP1, forAny] });
    expect(store().profileFor(name, 215.9, 279.4)?.id).toBe(id);
  });

  it.each([
    ["the same paper", 215.9, 279.4, true],
    ["the paper turned to landscape", 279.4, 215.9, true],
    ["sizes under 1 mm off", 216.8, 280.3, true],
    ["a width 1 mm off", 216.9, 279.4, false],
    ["another paper", 210, 297, false],
  ])("matches %s", (_label, w, h, matches) => {
    usePrintersStore.setState({ profiles: [forAny] });
    expect(store().profileFor(null, w, h)).toBe(matches ? forAny : null);
  });

  it("takes the newest profile, and the list order between equal times", () => {
    const older = profile("older", { updatedAt: 100 });
    const newer = profile("newer", { updatedAt: 300 });
    const tiedFirst = profile("tied-first", { printer: "p1", updatedAt: 50 });
    const tiedSecond = profile("tied-second", { printer: "p1", updatedAt: 50 });
    usePrintersStore.setState({ profiles: [older, tiedFirst, newer, tiedSecond] });
    expect(store().profileFor(null, 215.9, 279.4)?.id).toBe("newer");
    expect(store().profileFor("p1", 215.9, 279.4)?.id).toBe("tied-first");
  });
});

describe("defaultPrinter", () => {
  it.each([
    ["the chosen printer when installed", "p2", [printer("p1", true), printer("p2")], "p2"],
    ["the spooler's default when the chosen one is gone", "gone", [printer("p1"), printer("p2", true)], "p2"],
    ["the spooler's default without a choice", null, [printer("p1"), printer("p2", true)], "p2"],
    ["the first printer without any default", null, [printer("p1"), printer("p2")], "p1"],
    ["nothing without printers", "p1", [], null],
  ])("answers %s", (_label, chosen, printers, expected) => {
    useAppStore.setState({ settings: { ...initialApp.settings, defaultPrinter: chosen } });
    usePrintersStore.setState({ printers });
    expect(store().defaultPrinter()).toBe(expected);
  });
});
