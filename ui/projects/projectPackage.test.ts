import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Project } from "./project";

const assets = new Map<string, Blob>();
const store = new Map<string, unknown>();
const platform = {
  readJson: vi.fn(async (key: string) => store.get(key) ?? null),
  putAsset: vi.fn(async (id: string, data: Blob) => void assets.set(id, data)),
  getAsset: vi.fn(async (id: string) => assets.get(id) ?? null),
  saveFile: vi.fn(),
};
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));

const { useAppStore } = await import("../app/store");
const { createProject } = await import("./project");
const { everyFieldLayout, gridTemplate, packTemplate, photoMeta, slot, uniquePhoto } = await import("./projectTestKit");
const { ProjectError } = await import("./projectReader");
const pkg = await import("./projectPackage");

/** A layout that fills every field of the record, with two stored photos. */
async function fullLayout(): Promise<Project> {
  const a = await uniquePhoto();
  const b = await uniquePhoto();
  for (const p of [a, b]) assets.set(p.id, new Blob([p.data as BlobPart], { type: "image/png" }));
  return everyFieldLayout(a, b);
}

const toastTitles = () => useAppStore.getState().toasts.map((t) => `${t.kind}: ${t.title}${t.message ? ` | ${t.message}` : ""}`);

/** Entry names and compression methods in archive order. */
function entryList(bytes: Uint8Array): string[] {
  const seen: string[] = [];
  unzipSync(bytes, {
    filter(file) {
      seen.push(`${file.name}:${file.compression}`);
      return true;
    },
  });
  return seen;
}

function packageOf(files: Record<string, Uint8Array | string>): Uint8Array {
  const entries: Record<string, Uint8Array> = {};
  for (const [name, value] of Object.entries(files)) entries[name] = typeof value === "string" ? strToU8(value) : value;
  return zipSync(entries);
}

beforeEach(() => {
  store.clear();
  platform.saveFile.mockReset();
  platform.putAsset.mockClear();
  useAppStore.setState({ toasts: [], busy: null });
});

describe("package round trip", () => {
  it("writes the entries in order and reads back the same layout", async () => {
    const project = await fullLayout();
    const bytes = await pkg.writeProjectPackage(project);
    const ids = Object.keys(project.images);
    expect(entryList(bytes)).toEqual(["project.json:8", "mimetype:0", `images/${ids[0]}:0`, `images/${ids[1]}:0`]);
    const files = unzipSync(bytes);
    expect(strFromU8(files.mimetype)).toBe("application/x-varnel-project");
    expect(strFromU8(files["project.json"])).toBe(JSON.stringify(project));

    const before = Date.now();
    const read = await pkg.readProjectPackage(bytes);
    const expected = structuredClone(project);
    expected.merge = null;
    delete expected.pages[0].contents.s1.note;
    expect(read).toEqual({ ...expected, updatedAt: expect.any(Number), template: { ...expected.template, updatedAt: expect.any(Number) } });
    expect(read.updatedAt).toBeGreaterThanOrEqual(before);
    expect(toastTitles()).toEqual([]);
  });

  it("leaves out photos whose bytes are gone, warns once, and still reads the package", async () => {
    const project = await fullLayout();
    for (const name of ["c.png", "d.png", "e.png"]) {
      const gone = await uniquePhoto();
      project.images[gone.id] = photoMeta(gone.id, name, gone.data);
    }
    const bytes = await pkg.writeProjectPackage(project);
    expect(entryList(bytes)).toHaveLength(4);
    expect(toastTitles()).toEqual(["warning: 3 photo(s) could not be included | c.png, d.png, e.png"]);

    useAppStore.setState({ toasts: [] });
    const read = await pkg.readProjectPackage(bytes);
    expect(Object.keys(read.images)).toEqual(Object.keys(project.images));
    expect(toastTitles()).toEqual([]);
  });
});

describe("package refusals", () => {
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);
  const tooMany = packageOf(Object.fromEntries(Array.from({ length: pkg.MAX_PACKAGE_ENTRIES + 1 }, (_, i) => [`x${i}`, ""])));

  it.each<[string, Uint8Array, string]>([
    ["a PNG file", png, "This file is damaged or is not a Varnel project."],
    ["a zip without the layout", packageOf({ mimetype: "application/x-varnel-project" }), "This file is not a Varnel project (project.json missing)."],
    ["too many entries", tooMany, "This file is damaged or is not a Varnel project."],
  ])("%s", async (_label, bytes, message) => {
    await expect(pkg.readProjectPackage(bytes)).rejects.toThrow(new ProjectError(message));
  });

  it("refuses an archive whose entries claim more than the inflate limit, before inflating", async () => {
    // Stored, so only the package reader's own limit can refuse it.
    const bytes = zipSync({ "project.json": [strToU8("{}"), { level: 0 }] });
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let central = bytes.length - 4;
    while (view.getUint32(central, true) !== 0x02014b50) central--;
    // The directory's inflated size of the one entry, claimed far beyond the limit.
    view.setUint32(central + 24, 0xfffffff0, true);
    await expect(pkg.readProjectPackage(bytes)).rejects.toThrow(new ProjectError("This file is damaged or is not a Varnel project."));
  });

  it("passes a JSON syntax error on as it is", async () => {
    await expect(pkg.readProjectPackage(packageOf({ "project.json": "{oops" }))).rejects.toThrow(SyntaxError);
  });

  it("stops at a photo that cannot be stored, keeping the ones before it", async () => {
    const project = await fullLayout();
    const bytes = await pkg.writeProjectPackage(project);
    const [first, second] = Object.keys(project.images);
    assets.clear();
    platform.putAsset.mockImplementationOnce(async (id, data) => void assets.set(id, data));
    platform.putAsset.mockRejectedValueOnce(new Error("disk full"));
    await expect(pkg.readProjectPackage(bytes)).rejects.toThrow("disk full");
    expect([...assets.keys()]).toEqual([first]);
    expect(second).not.toBe(first);
  });
});

describe("package photo ids", () => {
  it("files photo bytes under the id they hash to and leaves the claimed id's asset alone", async () => {
    const known = await uniquePhoto();
    const knownBlob = new Blob([known.data as BlobPart]);
    assets.set(known.id, knownBlob);
    const other = await uniquePhoto();
    const layout = createProject(gridTemplate(), "Forged");
    layout.images[known.id] = photoMeta(known.id, "x.png", known.data);
    layout.pages[0].contents.s1 = { imageId: known.id, adjust: { fit: "cover", zoom: 1, offsetX: 0, offsetY: 0, rotation: 0, flipH: false, flipV: false }, background: null, text: null };
    layout.bin = [{ imageId: known.id, quantity: 2 }];
    const bytes = packageOf({ "project.json": JSON.stringify(layout), [`images/${known.id}`]: other.data });

    const read = await pkg.readProjectPackage(bytes);
    expect(Object.keys(read.images)).toEqual([other.id]);
    expect(read.images[other.id]).toMatchObject({ id: other.id, name: "x.png", bytes: other.data.length });
    expect(read.pages[0].contents.s1.imageId).toBe(other.id);
    expect(read.bin).toEqual([{ imageId: other.id, quantity: 2 }]);
    expect(assets.get(known.id)).toBe(knownBlob);
    expect(new Uint8Array(await assets.get(other.id)!.arrayBuffer())).toEqual(other.data);
    expect(assets.get(other.id)!.type).toBe("image/png");
  });
});

describe("package layout id", () => {
  it.each<[string, string[], boolean]>([
    ["prj_abc123xyz", [], true],
    ["prj_abc123xyz", ["prj_abc123xyz"], false],
    ["../escape", [], false],
    ["has space", [], false],
    ["a..b", [], false],
    ["", [], false],
    ["p".repeat(112), [], true],
    ["p".repeat(113), [], false],
  ])("%j with saved %j is kept: %s", (id, saved, kept) => {
    const result = pkg.packageLayoutId(id, new Set(saved));
    if (kept) expect(result).toBe(id);
    else expect(result).toMatch(/^prj_[a-z0-9]{9}$/);
  });

  it("gives a layout a new id when a saved layout already has its id", async () => {
    store.set("projects-index", [{ id: "prj_saved" }]);
    const saved = { ...createProject(packTemplate()), id: "prj_saved", pages: [{ id: "pg_1", slots: [slot("st1", 0, 0)], contents: {} }] };
    const read = await pkg.readProjectPackage(packageOf({ "project.json": JSON.stringify(saved) }));
    expect(read.id).not.toBe("prj_saved");
    expect(read.pages[0].slots).toHaveLength(1);
  });
});

describe("save and open commands", () => {
  it.each<[string, () => void, string[]]>([
    ["saved", () => platform.saveFile.mockResolvedValue("/home/u/summer-f-te-2in.varnel"), ["success: Project saved | /home/u/summer-f-te-2in.varnel"]],
    ["cancelled", () => platform.saveFile.mockResolvedValue(null), []],
    ["failed", () => platform.saveFile.mockRejectedValue(new Error("Permission denied")), ["error: Couldn't save project | Permission denied"]],
  ])("%s", async (_label, arrange, toasts) => {
    arrange();
    const busy: unknown[] = [];
    const unsubscribe = useAppStore.subscribe((state) => busy.push(state.busy));
    await pkg.saveProjectFile(await fullLayout());
    unsubscribe();
    expect(platform.saveFile).toHaveBeenCalledWith(expect.any(Uint8Array), "summer-f-te-2in.varnel", [{ name: "Varnel project", extensions: ["varnel"] }]);
    expect(busy[0]).toEqual({ label: "Packaging project…", progress: null });
    expect(useAppStore.getState().busy).toBeNull();
    expect(toastTitles()).toEqual(toasts);
  });

  it.each([
    ["Summer", "summer.varnel"],
    ["!!!", "project.varnel"],
  ])("names a package of %j %j", (name, file) => {
    expect(pkg.packageFileName({ name })).toBe(file);
  });

  it("opens a package through the project store and says so", async () => {
    const opened: Project[] = [];
    pkg.setLayoutOpener((project) => opened.push(project));
    await pkg.openProjectFile(await pkg.writeProjectPackage(await fullLayout()));
    expect(opened.map((p) => p.name)).toEqual(["Summer Fête 2\u2033"]);
    expect(toastTitles()).toEqual(['success: Opened "Summer Fête 2\u2033"']);
    pkg.setLayoutOpener(null);
  });
});
