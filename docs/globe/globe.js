// The view of one KML document (docs/globe/scene.js): ?kml=URL. Once the document is loaded
// and the scene has drawn it a few times, the page's picture is taken.
(function () {
  "use strict";
  const { query, heading, pitch, rangeFactor, viewer, scene, fail, whenDrawn, shoot } = window.globePage;
  const kmlUrl = query.get("kml") || "doc.kml";

  Cesium.KmlDataSource.load(kmlUrl, { camera: scene.camera, canvas: scene.canvas })
    .then((dataSource) => viewer.dataSources.add(dataSource))
    .then((dataSource) => {
      // flyTo waits until every entity has its geometry; range 0 lets it fit the extent,
      // then the camera is backed off by the factor along the same line of sight.
      return viewer
        .flyTo(dataSource, {
          duration: 0,
          offset: new Cesium.HeadingPitchRange(heading, pitch, 0),
        })
        .then((done) => {
          if (!done) throw new Error("the camera could not be placed on the document");
          scene.camera.moveBackward(
            (rangeFactor - 1) * Cesium.Cartesian3.distance(scene.camera.positionWC, centreOf(dataSource)),
          );
        });
    })
    .then(() => whenDrawn(() => true, shoot))
    .catch(fail);

  // The centre of the bounding sphere around every polygon vertex of the document.
  function centreOf(dataSource) {
    const points = [];
    const now = viewer.clock.currentTime;
    for (const entity of dataSource.entities.values) {
      if (entity.polygon) {
        const hierarchy = entity.polygon.hierarchy.getValue(now);
        if (hierarchy) points.push(...hierarchy.positions);
      }
    }
    return points.length ? Cesium.BoundingSphere.fromPoints(points).center : scene.camera.positionWC;
  }
})();
