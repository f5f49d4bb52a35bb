// The view of one 3D Tiles tileset (docs/globe/scene.js): ?tileset=URL. Once every tile in
// view is loaded and drawn, the building under the middle of the picture (or the nearest one
// around it) is picked and its properties go as JSON to POST /picked (docs/globe/serve.py
// takes it), with its layer's name where the tileset has groups, and then one building of
// each layer ("layers", by name; "missing": the layers none was picked of); then the page's
// picture is taken.
(function () {
  "use strict";
  const { query, heading, pitch, rangeFactor, viewer, scene, fail, whenDrawn, shoot } = window.globePage;
  const tilesetUrl = query.get("tileset") || "tileset/tileset.json";

  // The name of the group (layer) of the picked feature's content, or undefined.
  function layerOf(picked) {
    const group = picked.content && picked.content.group;
    const metadata = group && group.metadata;
    return metadata && metadata.hasProperty("name") ? metadata.getProperty("name") : undefined;
  }
  // The properties of the feature drawn at the canvas point, or null.
  function propertiesAt(x, y) {
    const picked = scene.pick(new Cesium.Cartesian2(x, y));
    if (!(picked instanceof Cesium.Cesium3DTileFeature)) return null;
    const properties = {};
    for (const id of picked.getPropertyIds()) properties[id] = picked.getProperty(id);
    const hit = { featureId: picked.featureId, properties };
    const layer = layerOf(picked);
    if (layer !== undefined) hit.layer = layer;
    return hit;
  }
  // A building of each of the named layers, looked for over the picture in a grid.
  function pickEachLayer(names, into) {
    const layers = {};
    const w = scene.canvas.clientWidth, h = scene.canvas.clientHeight;
    for (let y = 20; y < h && Object.keys(layers).length < names.length; y += 40) {
      for (let x = 20; x < w && Object.keys(layers).length < names.length; x += 40) {
        const hit = propertiesAt(x, y);
        if (hit && hit.layer !== undefined && !(hit.layer in layers)) layers[hit.layer] = hit;
      }
    }
    into.layers = layers;
    into.missing = names.filter((name) => !(name in layers));
  }
  // Looks for a building from the middle outwards.
  function pickSomething() {
    const w = scene.canvas.clientWidth, h = scene.canvas.clientHeight;
    for (let r = 0; r <= 200; r += 20) {
      for (let a = 0; a < 360; a += r === 0 ? 360 : 30) {
        const hit = propertiesAt(w / 2 + r * Math.cos(a * Math.PI / 180), h / 2 + r * Math.sin(a * Math.PI / 180));
        if (hit) return hit;
      }
    }
    return null;
  }

  // The layers' names, from the tileset's groups (none for a tileset of one layer).
  let layerNames = [];
  fetch(tilesetUrl)
    .then((response) => response.json())
    .then((json) => {
      layerNames = (json.groups || []).map((group) => group.properties && group.properties.name);
      return Cesium.Cesium3DTileset.fromUrl(tilesetUrl, { maximumScreenSpaceError: 16 });
    })
    .then((tileset) => {
      scene.primitives.add(tileset);
      return viewer.zoomTo(tileset, new Cesium.HeadingPitchRange(heading, pitch, 0)).then(() => {
        scene.camera.moveBackward(
          (rangeFactor - 1) * Cesium.Cartesian3.distance(scene.camera.positionWC, tileset.boundingSphere.center),
        );
        return tileset;
      });
    })
    .then((tileset) =>
      whenDrawn(
        () => tileset.tilesLoaded,
        () => {
          const picked = pickSomething();
          if (picked && layerNames.length > 0) pickEachLayer(layerNames, picked);
          fetch("picked", { method: "POST", body: JSON.stringify(picked) })
            .catch(() => {})
            .then(shoot);
        },
      ),
    )
    .catch(fail);
})();
